/*
 * Converts a metafile to SVG by running the external wmf2svg program on temporary files, and picks
 * polylines and texts out of SVG text with regular expressions. The conversion needs the program
 * on the search path, which can be asked beforehand. The patterns expect one particular way of
 * writing the elements and are no general SVG parser.
 */
#include "Wmf2Svg.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace gentrans::wmf::test {

bool wmf2svgAvailable() { return !QStandardPaths::findExecutable("wmf2svg").isEmpty(); }

SvgConversion convertToSvg(const QByteArray& wmf) {
    SvgConversion result;
    QTemporaryDir dir;
    const QString in = dir.filePath("picture.wmf");
    const QString out = dir.filePath("picture.svg");
    QFile file(in);
    // A short write counts as a failure too; exitCode and svg then keep their defaults.
    if (!file.open(QIODevice::WriteOnly) || file.write(wmf) != wmf.size()) {
        result.messages = "cannot write " + in;
        return result;
    }
    // Closing flushes the data, so the program finds the whole picture on disk.
    file.close();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("wmf2svg", {"-o", out, in});
    // False after 60 seconds, but also when the program could not be started.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.messages = "wmf2svg did not finish";
        return result;
    }
    // A crash leaves no meaningful exit code, so it is given as -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.messages = QString::fromLocal8Bit(process.readAll());
    QFile svg(out);
    if (svg.open(QIODevice::ReadOnly)) {
        result.svg = QString::fromUtf8(svg.readAll());
    }
    return result;
}

std::vector<std::vector<SvgPoint>> svgPolylines(const QString& svg) {
    std::vector<std::vector<SvgPoint>> lines;
    // Matches only where points is the first attribute.
    static const QRegularExpression element(R"(<polyline\s+points="([^"]*)\")");
    // "1.5,-2 3,4" gives (1.5, -2) and (3, 4).
    static const QRegularExpression pair(R"((-?[\d.]+),(-?[\d.]+))");
    for (auto it = element.globalMatch(svg); it.hasNext();) {
        const QString points = it.next().captured(1);
        std::vector<SvgPoint> line;
        for (auto p = pair.globalMatch(points); p.hasNext();) {
            const auto m = p.next();
            line.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<SvgText> svgTexts(const QString& svg) {
    std::vector<SvgText> texts;
    static const QRegularExpression element(R"(<text\b([^>]*)>\s*([^<]*)</text>)");
    static const QRegularExpression matrix(
        R"(matrix\(([-\d.e]+) ([-\d.e]+) ([-\d.e]+) ([-\d.e]+) ([-\d.e]+) ([-\d.e]+)\))");
    for (auto it = element.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        SvgText text;
        text.text = m.captured(2).trimmed();
        // Without a matrix of six numbers separated by single spaces, a to f keep their defaults.
        if (const auto t = matrix.match(m.captured(1)); t.hasMatch()) {
            text.a = t.captured(1).toDouble();
            text.b = t.captured(2).toDouble();
            text.c = t.captured(3).toDouble();
            text.d = t.captured(4).toDouble();
            text.e = t.captured(5).toDouble();
            text.f = t.captured(6).toDouble();
        }
        texts.push_back(text);
    }
    return texts;
}

}  // namespace gentrans::wmf::test
