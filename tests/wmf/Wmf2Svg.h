#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace gentrans::wmf::test {

// Debian's libwmf converter as an outside judge of our files.
bool wmf2svgAvailable();

struct SvgConversion {
    int exitCode = -1;
    QString messages;  // everything the tool printed
    QString svg;
};
SvgConversion convertToSvg(const QByteArray& wmf);

struct SvgPoint {
    double x = 0;
    double y = 0;
};
struct SvgText {
    QString text;
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // its transform matrix
};

std::vector<std::vector<SvgPoint>> svgPolylines(const QString& svg);
std::vector<SvgText> svgTexts(const QString& svg);

}  // namespace gentrans::wmf::test
