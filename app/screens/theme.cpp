// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/theme.h"

#include "app/fonts/receipt_fonts.h"
#include "app/screens/icon_view.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace korvel::theme {

// The style is set before the palette because switching the application style resets the palette.
// The font and the application-wide style sheet follow.
void applyLightTheme(QApplication& app)
{
    // If Fusion cannot be created, create returns null and the current style stays.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    // Starts from a default palette. Any role not set below keeps that default.
    QPalette palette;
    palette.setColor(QPalette::Window, surface);
    palette.setColor(QPalette::WindowText, QColor(0x1A, 0x1C, 0x20));
    palette.setColor(QPalette::Base, card);
    palette.setColor(QPalette::AlternateBase, QColor(0xF0, 0xF3, 0xFA));
    palette.setColor(QPalette::Text, QColor(0x1A, 0x1C, 0x20));
    palette.setColor(QPalette::Button, QColor(0xF3, 0xF4, 0xF9));
    palette.setColor(QPalette::ButtonText, primary);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, onPrimary);
    palette.setColor(QPalette::ToolTipBase, QColor(0x61, 0x61, 0x61));
    palette.setColor(QPalette::ToolTipText, onPrimary);
    palette.setColor(QPalette::Link, primary);
    palette.setColor(QPalette::PlaceholderText, grey);
    // setColor without a group sets every group, so these Disabled entries must come after the
    // general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9E, 0x9E, 0x9E));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9E, 0x9E, 0x9E));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9E, 0x9E, 0x9E));
    QApplication::setPalette(palette);
    // The system's interface face first; where it cannot be loaded (a Windows without its font
    // files, as under wine) text falls back to a sans face of the program's own instead of
    // whichever face the font database finds first.
    QFont font = QApplication::font();
    // An empty fallback leaves the application font unchanged. Otherwise the system family is
    // tried first and the fallback second.
    if (const QString fallback = fonts::uiFallbackFamily(); !fallback.isEmpty()) {
        font.setFamilies({font.family(), fallback});
        QApplication::setFont(font);
    }
    // Buttons pick their variant through a dynamic "kind" property. The placeholders are %1
    // primary, %2 primary at 8% opacity (the hover wash), %3 primaryContainer and %4 outline.
    app.setStyleSheet(
        // Every push button is a pill of one height: a style-sheet radius above half the
        // height is dropped, which left the shorter buttons square.
        QStringLiteral("QPushButton { border: none; border-radius: 20px; padding: 0px 20px; min-height: 40px;"
                       " max-height: 40px; font-weight: 600; }"
                       "QPushButton[kind=\"text\"] { background: transparent; color: %1; }"
                       "QPushButton[kind=\"text\"]:hover { background: %2; }"
                       "QPushButton[kind=\"filled\"] { background: %1; color: white; }"
                       "QPushButton[kind=\"filled\"]:disabled { background: #DADCE3; color: #8A8D96; }"
                       "QPushButton[kind=\"tonal\"] { background: %3; color: #0B2A52; }"
                       "QPushButton[kind=\"tonal\"]:disabled { background: #E4E6EC; color: #8A8D96; }"
                       "QPushButton[kind=\"outlined\"] { background: transparent; color: %1; border: 1px solid %4;"
                       " min-height: 38px; max-height: 38px; }"
                       "QPushButton[kind=\"outlined\"]:disabled { color: #8A8D96; }"
                       "QPushButton:disabled[kind=\"text\"] { color: #9E9E9E; }"
                       "QToolButton { border: none; border-radius: 18px; padding: 0px; }"
                       "QToolButton:hover { background: %2; }"
                       "QLineEdit { border: 1px solid %4; border-radius: 6px; padding: 8px; background: white;"
                       " lineedit-password-character: 8226; }"
                       "QLineEdit:focus { border: 2px solid %1; }"
                       "QScrollArea { border: none; background: transparent; }"
                       "QToolTip { color: white; background: #616161; border: none; padding: 4px; }")
            .arg(css(primary), cssAlpha(primary, 0.08), css(primaryContainer), css(outline)));
}

QString css(const QColor& color)
{
    // Produces "#rrggbb". Any alpha in the colour is dropped.
    return color.name(QColor::HexRgb);
}

QString cssAlpha(const QColor& color, double opacity)
{
    // Opacity is scaled to 0–255 and truncated, for example 0.10 → 25, 0.40 → 102 and 0.08 → 20.
    // Values outside 0–1 are not clamped.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(static_cast<int>(opacity * 255));
}

// The returned widget belongs to parent when one is given.
QWidget* iconLabel(const QIcon& icon, int size, QWidget* parent)
{
    return new IconView(icon, size, parent);
}

// Every card carries the same object name. Each gets its own style sheet with an id selector, so
// widgets placed inside the card keep their own look.
QWidget* makeCard(QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#card { background: white; border: 1px solid #E1E3EA; border-radius: 12px; }"));
    return card;
}

// Despite the name, this sets a pixel size. A weight of zero or more takes precedence and bold is
// then ignored, so (w, 20, false, QFont::Medium) gives 20 px medium.
void setPointSize(QWidget* widget, int pixelSize, bool bold, int weight)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    if (weight >= 0) {
        font.setWeight(static_cast<QFont::Weight>(weight));
    } else {
        font.setBold(bold);
    }
    widget->setFont(font);
}

// WindowText covers labels and Text covers editable widgets. Setting both lets one call colour
// either kind, in every colour group.
void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QFont monospaceFont(int pixelSize, bool bold)
{
    // Only the pixel size and boldness of the system's fixed-pitch font are changed.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace korvel::theme
