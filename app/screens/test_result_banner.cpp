// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/test_result_banner.h"

#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvel {

// The text and the success flag are fixed here and there is no setter, so showing another result
// takes a new banner. A failed result without an error gives empty text, because value_or falls
// back to an empty QString.
TestResultBanner::TestResultBanner(const PrintResult& result, QWidget* parent)
    : QWidget(parent)
    , text_(result.success ? QStringLiteral("Test print sent successfully!") : result.error.value_or(QString()))
    , success_(result.success)
{
    // This one colour drives the whole banner: the background at 10% opacity, the border at 40%,
    // and the icon and the text at full strength.
    const QColor colour = success_ ? theme::green : theme::red;
    // The style sheet selects by this object name, so the background and border apply to the
    // banner alone and not to the labels inside it.
    setObjectName(QStringLiteral("testResultBanner"));
    // A plain QWidget paints no style-sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#testResultBanner { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(theme::cssAlpha(colour, 0.10), theme::cssAlpha(colour, 0.40)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(theme::iconLabel(icons::make(success_ ? Icon::checkCircle : Icon::error, colour), 20, this));
    auto* label = new QLabel(text_, this);
    label->setObjectName(QStringLiteral("testResultText"));
    label->setWordWrap(true);
    // Lets the user select and copy an error message.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setPointSize(label, 13);
    theme::setTextColor(label, colour);
    // A stretch of 1 gives the label all the width left after the icon, which is the width it
    // wraps within.
    row->addWidget(label, 1);
}

} // namespace korvel
