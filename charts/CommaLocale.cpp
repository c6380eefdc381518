/*
 * Builds a German locale, so 1234.5 is written 1234,5 without grouping.
 */
#include "charts/CommaLocale.h"

namespace gentrans {

QLocale CommaLocale() {
    QLocale locale(QLocale::German, QLocale::Germany);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace gentrans
