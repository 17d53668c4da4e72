// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>

class QApplication;
class QWidget;

namespace korvel {

// The light colour scheme of the application and the few helpers every screen styles with.
namespace theme {

inline const QColor primary{0x1E, 0x5E, 0xA8};
inline const QColor onPrimary{0xFF, 0xFF, 0xFF};
inline const QColor primaryContainer{0xD6, 0xE4, 0xFF};
inline const QColor surface{0xFA, 0xFB, 0xFF};
inline const QColor card{0xFF, 0xFF, 0xFF};
inline const QColor outline{0xC4, 0xC7, 0xD0};
inline const QColor error{0xBA, 0x1A, 0x1A};
inline const QColor green{0x2E, 0x7D, 0x32};
inline const QColor red{0xD3, 0x2F, 0x2F};
inline const QColor blue{0x19, 0x76, 0xD2};
inline const QColor grey{0x75, 0x75, 0x75};
inline const QColor snackbar{0x32, 0x32, 0x36};
// Icons and secondary text on the light surfaces.
inline const QColor onSurfaceVariant{0x44, 0x47, 0x4F};

// Fusion with the light palette, whatever the desktop's own theme is.
void applyLightTheme(QApplication& app);

QString css(const QColor& color);
// The colour at the given opacity, as a style-sheet value.
QString cssAlpha(const QColor& color, double opacity);

// A fixed-size view of an icon, drawn at the pixel density of the screen it is on.
QWidget* iconLabel(const QIcon& icon, int size, QWidget* parent = nullptr);

// A white rounded panel with a thin border, the card every section sits in.
QWidget* makeCard(QWidget* parent = nullptr);

void setPointSize(QWidget* widget, int pixelSize, bool bold = false, int weight = -1);
void setTextColor(QWidget* widget, const QColor& color);
QFont monospaceFont(int pixelSize, bool bold = false);

} // namespace theme
} // namespace korvel
