// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/home_screen.h"

#include "app/base/log.h"
#include "app/screens/icons.h"
#include "app/screens/job_history_card.h"
#include "app/screens/job_row.h"
#include "app/screens/message_bar.h"
#include "app/screens/navigator.h"
#include "app/screens/print_count_card.h"
#include "app/screens/printer_card.h"
#include "app/screens/server_status_card.h"
#include "app/screens/setup_required_view.h"
#include "app/screens/theme.h"
#include "app/screens/top_bar.h"
#include "app/screens/update_banner.h"
#include "app/screens/window_control.h"
#include "app/services/service_manager.h"
#include "app/services/settings_service.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvel {

// The body is a two-page stack: page 0 is the setup view and page 1 is the update banner above the
// scrolling cards; rebuild_, called at the end of the constructor, picks the page and fills the
// cards.
HomeScreen::HomeScreen(ScreenContext context, QWidget* parent)
    : QWidget(parent)
    , ctx_(std::move(context))
{
    setObjectName(QStringLiteral("homeScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    topBar_ = new TopBar(QStringLiteral("Korvel Print"), false, this);
    // The tray decides both the minimise tooltip and whether an Exit button is added.
    const bool tray = ctx_.window.hasTray();
    // Without a tray the window minimises to the task bar, and Exit has to be here.
    minimize_ = makeIconButton(icons::make(Icon::minimize),
                               tray ? QStringLiteral("Minimize to tray") : QStringLiteral("Minimize"), topBar_);
    settings_ = makeIconButton(icons::make(Icon::settings), QStringLiteral("Server Settings"), topBar_);
    topBar_->addAction(minimize_);
    topBar_->addAction(settings_);
    if (!tray) {
        exit_ = makeIconButton(icons::make(Icon::powerSettings), QStringLiteral("Exit"), topBar_);
        exit_->setObjectName(QStringLiteral("exitButton"));
        topBar_->addAction(exit_);
        connect(exit_, &QToolButton::clicked, this, [this] { ctx_.window.exitApp(); });
    }
    column->addWidget(topBar_);

    body_ = new QStackedWidget(this);
    column->addWidget(body_, 1);
    // The setup view must be added first, because rebuild_ shows body_->widget(1) as the cards
    // page.
    setup_ = new SetupRequiredView(body_);
    body_->addWidget(setup_);

    auto* cards = new QWidget(body_);
    auto* cardsColumn = new QVBoxLayout(cards);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    cardsColumn->setSpacing(0);
    banner_ = new UpdateBanner(cards);
    cardsColumn->addWidget(banner_);
    scroll_ = new QScrollArea(cards);
    QScrollArea* scroll = scroll_;
    scroll->setWidgetResizable(true);
    // The cards wrap their text to the width there is; sideways scrolling would hide the
    // ends of lines instead.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* listRow = new QHBoxLayout(list);
    listRow->setContentsMargins(16, 16, 16, 16);
    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(12);
    status_ = new ServerStatusCard(ctx_.manager, ctx_.messages, list);
    printer_ = new PrinterCard(ctx_.settings, list);
    history_ = new JobHistoryCard(list);
    count_ = new PrintCountCard(list);
    // The cards run top to bottom in this order: server status, printer, print count, history.
    listColumn->addWidget(status_);
    listColumn->addWidget(printer_);
    listColumn->addWidget(count_);
    listColumn->addWidget(history_);
    listColumn->addStretch(1);
    // A readable column on a wide window.
    auto* holder = new QWidget(list);
    holder->setMaximumWidth(720);
    holder->setLayout(listColumn);
    listRow->addWidget(holder);
    scroll->setWidget(list);
    cardsColumn->addWidget(scroll, 1);
    body_->addWidget(cards);

    connect(minimize_, &QToolButton::clicked, this, [this] { ctx_.window.hideWindow(); });
    connect(settings_, &QToolButton::clicked, this, [this] { openRoute_(QStringLiteral("/server-settings")); });
    connect(setup_, &SetupRequiredView::goToSettings, this, [this] { openRoute_(QStringLiteral("/server-settings")); });
    connect(printer_, &PrinterCard::tapped, this, [this] { openRoute_(QStringLiteral("/printer-settings")); });
    connect(history_, &JobHistoryCard::reprintRequested, this,
            [this](const PrintJobPtr& job) { detach(ctx_.manager.reprint(job), QStringLiteral("The reprint")); });
    connect(banner_, &UpdateBanner::dismissed, this, &HomeScreen::dismissBanner_);
    connect(banner_, &UpdateBanner::updateRequested, this, &HomeScreen::startUpdate_);
    // Any change to the settings or the service state re-runs rebuild_, which refreshes every card
    // from the current state.
    connect(&ctx_.settings, &SettingsService::changed, this, &HomeScreen::rebuild_);
    connect(&ctx_.manager, &ServiceManager::changed, this, &HomeScreen::rebuild_);
    rebuild_();
}

HomeScreen::~HomeScreen()
{
    // Clears the open-settings handler that init_ installed, whose lambda refers to this screen.
    ctx_.manager.setOnOpenSettings({});
}

bool HomeScreen::showsSetupView() const
{
    // True while there is no API token; see rebuild_.
    return body_->currentWidget() == setup_;
}

void HomeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The printer's state is read again each time the screen is shown.
    detach(checkPrinter_(this), QStringLiteral("Reading the printer's state"));
}

// The chosen printer's state, so the shop sees an offline or paperless printer before a
// receipt is lost on it: read whenever the screen shows and after every finished job.
QCoro::Task<void> HomeScreen::checkPrinter_(QPointer<HomeScreen> self)
{
    const auto& printer = self->ctx_.settings.printer();
    // With no chosen printer, or no function to read the printer's problem, any shown problem is
    // cleared at once, without waiting.
    if (!printer || !self->ctx_.printers.printerProblem) {
        self->printerProblem_.clear();
        self->printer_->setProblem(QString());
        co_return;
    }
    // The address is copied before the wait, because the chosen printer can change while the read
    // is pending.
    const QString address = printer->address;
    const QString problem = co_await self->ctx_.printers.printerProblem(address);
    // The screen can be destroyed during the wait; the QPointer is then null.
    if (!self) {
        co_return;
    }
    const auto& now = self->ctx_.settings.printer();
    // The answer is applied only if the same printer is still chosen; a result for a printer
    // switched away from is dropped, though printerChecked is still emitted.
    if (now && now->address == address) {
        self->printerProblem_ = problem;
        self->printer_->setProblem(problem);
    }
    Q_EMIT self->printerChecked();
}

void HomeScreen::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Every paint calls start, but only the first call does anything.
    start();
}

void HomeScreen::start()
{
    if (!started_) {
        started_ = true;
        // Once the frame is on screen, not inside its painting.
        QTimer::singleShot(0, this, [this] { detach(init_(this), QStringLiteral("Starting the service")); });
    }
}

QCoro::Task<void> HomeScreen::init_(QPointer<HomeScreen> self)
{
    ServiceManager& manager = self->ctx_.manager;
    // Installed before the service starts, so the first /open-settings already reaches us.
    manager.setOnOpenSettings([self] { return openSettingsHandler_(self); });
    // The screen can be destroyed while the service initialises, so self is checked again
    // afterwards.
    co_await manager.initialize();
    if (!self) {
        co_return;
    }
    logLine(QStringLiteral("[HomeScreen] Ready"));
    Q_EMIT self->ready();
    // The update check starts only after ready(), and runs without being awaited.
    detach(checkForUpdate_(self), QStringLiteral("The update check"));
}

QCoro::Task<void> HomeScreen::checkForUpdate_(QPointer<HomeScreen> self)
{
    if (!self) {
        co_return;
    }
    std::unique_ptr<UpdateOffer> offer = self->ctx_.makeUpdateOffer(self->ctx_.settings);
    self->updateNotice_ = offer->notice();
    // A non-empty notice, or an API that is not configured, ends the check without asking for an
    // update; rebuild_ then shows the notice in the banner.
    if (!self->updateNotice_.isEmpty() || !self->ctx_.settings.isApiConfigured()) {
        self->rebuild_();
        Q_EMIT self->updateCheckEnded();
        co_return;
    }
    std::optional<OfferedUpdate> found;
    // If the check throws, found stays empty, which is handled the same way as finding no update.
    try {
        std::optional<OfferedUpdate> result = co_await offer->checkForUpdate();
        found = std::move(result);
    } catch (const std::exception&) {
        // A failed check shows nothing.
    }
    if (!self) {
        co_return;
    }
    // updateCheckEnded is emitted whether or not an update was found.
    Q_EMIT self->updateCheckEnded();
    if (!found || !found->hasUpdate) {
        co_return;
    }
    // The update is stored before the dialog opens, so the banner offers it even after the dialog
    // is closed.
    self->update_ = *found;
    self->rebuild_();
    const std::optional<QString> failure = co_await offer->showUpdateDialog(self.data(), *found);
    showUpdateFailure_(self, failure);
}

void HomeScreen::showUpdateFailure_(const QPointer<HomeScreen>& self, const std::optional<QString>& failure)
{
    // An empty optional means there is no failure to report.
    if (!self || !failure) {
        return;
    }
    // A failure shows in red for five seconds, and the offer is removed from the banner.
    self->ctx_.messages.showMessage(*failure, std::chrono::seconds(5), theme::red);
    self->update_.reset();
    self->rebuild_();
}

QCoro::Task<void> HomeScreen::openSettingsHandler_(QPointer<HomeScreen> self)
{
    if (!self) {
        co_return;
    }
    // The window is shown and focused before any route is opened, so a request arriving while the
    // app is hidden still reaches the user.
    self->ctx_.window.showWindow();
    self->ctx_.window.focusWindow();
    // A second request while the screen is open brings it forward; stacking another copy would
    // need as many Backs to get home.
    if (self->ctx_.navigator.raiseRoute(QStringLiteral("/printer-settings")) == nullptr) {
        self->openRoute_(QStringLiteral("/printer-settings"));
    }
}

void HomeScreen::openRoute_(const QString& route)
{
    ServiceManager* manager = &ctx_.manager;
    // The callback captures the manager rather than the screen; when the navigator calls it, it
    // applies the settings through onSettingsChanged.
    ctx_.navigator.pushNamed(
        route, [manager] { detach(manager->onSettingsChanged(), QStringLiteral("Applying the settings")); });
}

void HomeScreen::showJob(const QString& jobId)
{
    // A settings screen open on top stays: closing it could drop what was typed there. The
    // row waits, marked, for the way back.
    JobRow* row = history_->highlight(jobId);
    if (row != nullptr) {
        // After the layout has placed a row that may have just been added.
        QTimer::singleShot(0, this, [this, row = QPointer<JobRow>(row)] {
            if (row) {
                scroll_->ensureWidgetVisible(row, 0, 24);
            }
        });
    }
}

void HomeScreen::dismissBanner_()
{
    // Dismissing drops only the offer; if there is a notice, rebuild_ keeps the banner up to show
    // it.
    update_.reset();
    rebuild_();
}

void HomeScreen::startUpdate_()
{
    // Without a stored update there is nothing to install.
    if (!update_) {
        return;
    }
    // The offer lives as long as the installation it runs.
    std::shared_ptr<UpdateOffer> offer = ctx_.makeUpdateOffer(ctx_.settings);
    // The lambda captures nothing, and its parameters are moved into the coroutine frame, so the
    // offer and the update live until the installation finishes even after startUpdate_ returns.
    auto install = [](std::shared_ptr<UpdateOffer> offer, QPointer<HomeScreen> self,
                      OfferedUpdate update) -> QCoro::Task<void> {
        const std::optional<QString> failure = co_await offer->downloadAndInstall(self.data(), std::move(update));
        showUpdateFailure_(self, failure);
    };
    detach(install(std::move(offer), this, *update_), QStringLiteral("The update"));
}

void HomeScreen::rebuild_()
{
    // With no API token the setup view is shown; otherwise the cards page.
    body_->setCurrentWidget(ctx_.settings.apiToken().isEmpty() ? static_cast<QWidget*>(setup_) : body_->widget(1));
    banner_->setVisible(update_.has_value() || !updateNotice_.isEmpty());
    // A stored update takes precedence over a notice in the banner.
    if (update_) {
        banner_->setUpdate(*update_);
    } else if (!updateNotice_.isEmpty()) {
        banner_->setNotice(updateNotice_);
    }
    status_->refresh();
    printer_->refresh();
    history_->setJobs(ctx_.manager.recentJobs());
    count_->setCount(ctx_.manager.printCount());
    const PrintJobPtr& job = ctx_.manager.lastJob();
    const bool finished = job && (job->status == PrintJobStatus::done || job->status == PrintJobStatus::failed);
    // checkedAfter_ remembers the job already checked, so repeated rebuilds for finished job A
    // read the printer once, and a later finished job B triggers one more read.
    if (finished && job != checkedAfter_) {
        checkedAfter_ = job;
        detach(checkPrinter_(this), QStringLiteral("Reading the printer's state"));
    }
}

} // namespace korvel
