// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/icons.h"

#include "app/base/log.h"
#include "app/screens/glyph_icon_engine.h"
#include "app/screens/theme.h"

#include <QFontDatabase>

// Static libraries drop resources nobody references; this keeps the font in every program.
// Outside any namespace, as the resource's registration function is declared there.
static void initIconResources()
{
    Q_INIT_RESOURCE(korvel_icons);
}

namespace korvel::icons {

QString fontFamily()
{
    static const QString family = [] {
        initIconResources();
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/korvel/icons/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            logLine(QStringLiteral("[Icons] The icon font could not be loaded"));
            return QString();
        }
        return families.first();
    }();
    return family;
}

QIcon make(Icon icon, const QColor& color)
{
    return QIcon(new GlyphIconEngine(fontFamily(), static_cast<char16_t>(icon), color));
}

QIcon make(Icon icon)
{
    return make(icon, theme::onSurfaceVariant);
}

} // namespace korvel::icons
