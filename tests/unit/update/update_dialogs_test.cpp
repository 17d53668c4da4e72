// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/theme.h"
#include "app/screens/update_banner.h"
#include "app/update/download_progress_dialog.h"
#include "app/update/update_dialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace korvel {
namespace {

// Builds an offer for 1.2.0 at an https URL with hasUpdate set. The mandatory flag decides whether
// the dialog shows Later. The mandatory test shows a stock body when notes are empty, and the
// optional test shows non-empty notes verbatim.
UpdateInfo offered(bool mandatory, QString notes = {})
{
    UpdateInfo info;
    info.version = QStringLiteral("1.2.0");
    info.downloadUrl = QStringLiteral("https://updates.example.com/korvel-1.2.0.zip");
    info.releaseNotes = std::move(notes);
    info.isMandatory = mandatory;
    info.hasUpdate = true;
    return info;
}

// A stand-in for the home screen: a window with the banner and a text field under the dialog.
class DialogsTest : public ::testing::Test {
protected:
    // The theme is applied once per process through the static flag, and the cast assumes the test
    // runner created a QApplication. Each test gets a fresh window whose layout owns the banner,
    // the field and the label.
    void SetUp() override
    {
        static bool themed = false;
        if (!themed) {
            theme::applyLightTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
            themed = true;
        }
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 600);
        auto* column = new QVBoxLayout(window_.get());
        column->setContentsMargins(0, 0, 0, 0);
        banner_ = new UpdateBanner(window_.get());
        column->addWidget(banner_);
        field_ = new QLineEdit(window_.get());
        column->addWidget(field_);
        column->addWidget(new QLabel(QStringLiteral("Korvel Print is running"), window_.get()), 1, Qt::AlignCenter);
        window_->show();
        // Waiting for exposure makes isVisible checks and widget grabs see a shown, laid-out
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    // Creates the screenshot folder if needed and processes pending events so the grab reflects
    // the latest state. A failed PNG save fails the test.
    void screenshot(QWidget* widget, const QString& name)
    {
        QDir().mkpath(QStringLiteral(KORVEL_SCREENSHOT_DIR));
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget->grab().save(QStringLiteral(KORVEL_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
    }

    // The point (8,8) sits at the overlay's top-left corner, which the tests treat as outside the
    // card.
    void clickOutsideCard(ModalOverlay* overlay) { QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(8, 8)); }

    std::unique_ptr<QWidget> window_;
    UpdateBanner* banner_ = nullptr;
    QLineEdit* field_ = nullptr;
};

// The overlay must fill the whole window rect, block typing into the field underneath, and close
// on an outside click with closed(false).
TEST_F(DialogsTest, OptionalUpdateCanBePostponed)
{
    banner_->setUpdate(offered(false));
    auto* dialog = new UpdateDialog(window_.get(), offered(false, QStringLiteral("- Faster printing\n- Fixes")));
    QSignalSpy closed(dialog, &UpdateDialog::closed);
    dialog->present();
    EXPECT_EQ(dialog->title(), QStringLiteral("Update Available \u2014 v1.2.0"));
    EXPECT_EQ(dialog->body(), QStringLiteral("- Faster printing\n- Fixes"));
    ASSERT_NE(dialog->laterButton(), nullptr);
    EXPECT_TRUE(dialog->laterButton()->isVisible());
    EXPECT_EQ(dialog->updateNowButton()->text(), QStringLiteral("Update Now"));
    EXPECT_EQ(dialog->geometry(), window_->rect());
    screenshot(window_.get(), QStringLiteral("update_dialog_optional"));

    // Typing goes nowhere while the dialog is up.
    QTest::keyClicks(field_, QStringLiteral("abc"));
    EXPECT_TRUE(field_->text().isEmpty());

    clickOutsideCard(dialog);
    ASSERT_EQ(closed.size(), 1);
    EXPECT_FALSE(closed[0][0].toBool());
    EXPECT_FALSE(dialog->isVisible());
    // Deleting a dialog that has already closed must not emit closed a second time.
    delete dialog;
    EXPECT_EQ(closed.size(), 1);
}

TEST_F(DialogsTest, OptionalUpdateClosesWithLaterOrEscape)
{
    // The window's own Escape (back navigation) must not take the key from the dialog.
    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), window_.get());
    QSignalSpy backs(back, &QShortcut::activated);
    // Way 0 clicks Later and way 1 presses Escape. The unique_ptr deletes each dialog at the end
    // of its iteration.
    for (const int way : {0, 1}) {
        auto dialog = std::make_unique<UpdateDialog>(window_.get(), offered(false));
        QSignalSpy closed(dialog.get(), &UpdateDialog::closed);
        dialog->present();
        if (way == 0) {
            QTest::mouseClick(dialog->laterButton(), Qt::LeftButton);
        } else {
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        }
        ASSERT_EQ(closed.size(), 1) << way;
        EXPECT_FALSE(closed[0][0].toBool());
    }
    // The window's Escape shortcut never fired, so the dialog consumed Escape itself instead of
    // letting it reach back navigation.
    EXPECT_TRUE(backs.isEmpty());
}

// A mandatory dialog has no Later button and ignores both outside clicks and Escape. Only Update
// Now closes it, and it emits closed(true).
TEST_F(DialogsTest, MandatoryUpdateOnlyAnswersToUpdateNow)
{
    banner_->setUpdate(offered(true));
    auto dialog = std::make_unique<UpdateDialog>(window_.get(), offered(true));
    QSignalSpy closed(dialog.get(), &UpdateDialog::closed);
    dialog->present();
    EXPECT_EQ(dialog->laterButton(), nullptr);
    EXPECT_EQ(dialog->body(), QStringLiteral("A new version of Korvel Print is available. Update now to get the latest "
                                             "features and fixes."));
    screenshot(window_.get(), QStringLiteral("update_dialog_mandatory"));

    clickOutsideCard(dialog.get());
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    QTest::mouseClick(dialog->updateNowButton(), Qt::LeftButton);
    ASSERT_EQ(closed.size(), 1);
    EXPECT_TRUE(closed[0][0].toBool());
}

// Destroying the parent window must still emit closed(false), so anyone waiting on the dialog is
// released. The dialog is not deleted here because it is a child of the window.
TEST_F(DialogsTest, WindowGoingAwayEndsTheWait)
{
    auto* dialog = new UpdateDialog(window_.get(), offered(true));
    QSignalSpy closed(dialog, &UpdateDialog::closed);
    dialog->present();
    // Resetting the window deletes it together with its child dialog.
    window_.reset();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_FALSE(closed[0][0].toBool());
}

TEST_F(DialogsTest, BannerScreenshots)
{
    banner_->setUpdate(offered(false));
    EXPECT_EQ(banner_->text(), QStringLiteral("Korvel Print v1.2.0 is available"));
    screenshot(banner_, QStringLiteral("update_banner_optional"));
    banner_->setUpdate(offered(true));
    // A mandatory offer hides the banner's Later button.
    EXPECT_FALSE(banner_->laterButton()->isVisible());
    screenshot(banner_, QStringLiteral("update_banner_mandatory"));
}

// No fraction makes the bar indeterminate with range 0..0. Otherwise the range is 0..1000 and both
// numbers round: 0.4249 gives bar 425 (424.9) but status 42% (42.49), and 0.995 gives bar 995 and
// status 100% (99.5).
TEST_F(DialogsTest, ProgressDialogStates)
{
    banner_->setUpdate(offered(false));
    DownloadProgressDialog dialog(window_.get());
    dialog.present();
    struct State {
        std::optional<double> fraction;
        QString status;
        int minimum, maximum, value;
        QString screenshot;
    };
    const State states[] = {
        {std::nullopt, QStringLiteral("Connecting to server..."), 0, 0, -1, QStringLiteral("progress_indeterminate")},
        {0.0, QStringLiteral("0% \u2014 please wait..."), 0, 1000, 0, QStringLiteral("progress_0")},
        {0.42, QStringLiteral("42% \u2014 please wait..."), 0, 1000, 420, QStringLiteral("progress_42")},
        {0.4249, QStringLiteral("42% \u2014 please wait..."), 0, 1000, 425, QString()},
        {0.995, QStringLiteral("100% \u2014 please wait..."), 0, 1000, 995, QString()},
        {1.0, QStringLiteral("100% \u2014 please wait..."), 0, 1000, 1000, QString()},
    };
    for (const State& state : states) {
        dialog.setProgress(state.fraction);
        EXPECT_EQ(dialog.status(), state.status);
        EXPECT_EQ(dialog.bar()->minimum(), state.minimum);
        EXPECT_EQ(dialog.bar()->maximum(), state.maximum);
        // A value of -1 marks the indeterminate state, where the bar's value is not checked.
        if (state.value >= 0) {
            EXPECT_EQ(dialog.bar()->value(), state.value);
        }
        if (!state.screenshot.isEmpty()) {
            screenshot(window_.get(), state.screenshot);
        }
    }
    // The restart note must appear as the exact text of at least one child label.
    const auto labels = dialog.findChildren<QLabel*>();
    const bool hasNote = std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        return label->text() == QStringLiteral("App will restart automatically after update.");
    });
    EXPECT_TRUE(hasNote);
}

// The progress dialog ignores outside clicks and Escape. Only Cancel hides it, and it emits
// cancelled exactly once.
TEST_F(DialogsTest, ProgressDialogClosesOnlyWithCancel)
{
    DownloadProgressDialog dialog(window_.get());
    QSignalSpy cancelled(&dialog, &DownloadProgressDialog::cancelled);
    dialog.present();
    clickOutsideCard(&dialog);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(cancelled.isEmpty());
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(cancelled.size(), 1);
}

} // namespace
} // namespace korvel
