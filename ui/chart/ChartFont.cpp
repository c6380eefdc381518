/*
 * Asks for Arial, then Liberation Sans, and hints at sans-serif in case neither is installed.
 */
#include "ui/chart/ChartFont.h"

#include <QStringList>

namespace gentrans {

QFont chartFont(int pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

}  // namespace gentrans
