#pragma once

#include <QLocale>

namespace gentrans {

// Numbers as the rest of the window writes them: a decimal comma and no group separators.
QLocale CommaLocale();

}  // namespace gentrans
