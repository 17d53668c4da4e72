// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/url_row.h"

#include "app/screens/icons.h"
#include "app/screens/message_bar.h"
#include "app/screens/theme.h"
#include "app/screens/top_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <chrono>

namespace korvel {

// The label gets ": " appended, so "Server" shows as "Server: ". messages_ is a reference, so the
// MessageBar must outlive the row.
UrlRow::UrlRow(const QString& label, MessageBar& messages, QWidget* parent)
    : QWidget(parent)
    , messages_(messages)
    , label_(new QLabel(label + QStringLiteral(": "), this))
    , urlLabel_(new QLabel(this))
    , copy_(makeIconButton(icons::make(Icon::contentCopy), QStringLiteral("Copy"), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    theme::setPointSize(label_, 13, false, QFont::Medium);
    label_->setObjectName(QStringLiteral("urlLabel"));
    row->addWidget(label_);
    urlLabel_->setObjectName(QStringLiteral("url"));
    urlLabel_->setFont(theme::monospaceFont(13));
    urlLabel_->setMinimumWidth(40);
    // An ignored horizontal size hint stops a long URL from widening the row. The layout decides
    // the width and elide_ shortens the text to fit.
    urlLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(urlLabel_, 1);
    copy_->setIconSize(QSize(16, 16));
    row->addWidget(copy_);
    // The full stored URL is copied, not the possibly elided text on screen.
    connect(copy_, &QToolButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(url_);
        messages_.showMessage(QStringLiteral("Copied to clipboard"), std::chrono::seconds(1));
    });
}

// The tooltip always carries the whole URL, since the visible text may be cut.
void UrlRow::setUrl(const QString& url)
{
    url_ = url;
    urlLabel_->setToolTip(url);
    elide_();
}

QString UrlRow::labelText() const
{
    return label_->text();
}

// The base handler runs first, then the text is re-elided to the label's current width.
void UrlRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elide_();
}

void UrlRow::elide_()
{
    // The width is floored at 40 px, so a label that has not been laid out yet (width 0) still
    // shows about 40 px of text. The full URL stays in url_.
    urlLabel_->setText(urlLabel_->fontMetrics().elidedText(url_, Qt::ElideRight, qMax(40, urlLabel_->width())));
}

} // namespace korvel
