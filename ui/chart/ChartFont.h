#pragma once

#include <QFont>

namespace gentrans {

// The charts' text face: Arial where it is installed, else a face with the same metrics.
QFont chartFont(int pointSize);

}  // namespace gentrans
