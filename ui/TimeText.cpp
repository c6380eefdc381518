#include "ui/TimeText.h"

#include <QLocale>

namespace gentrans {

namespace {

constexpr int MillisecondsPerDay = 24 * 60 * 60 * 1000;

// Drops the zone fields ('t' runs outside quotes) and the blanks left around them.
QString withoutTimeZone(const QString& format) {
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        result += c;
    }
    return result.simplified();
}

}  // namespace

QString LongTimeText(const QTime& time) {
    const QLocale locale;
    return locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

QString ElapsedTimeText(const QTime& start, const QTime& end) {
    int elapsed = start.msecsTo(end);
    if (elapsed < 0) elapsed += MillisecondsPerDay;
    // Runs of a second or less are the usual case: the milliseconds follow the seconds.
    const QLocale locale;
    QString format = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    const qsizetype seconds = format.indexOf(QLatin1String("ss"));
    if (seconds >= 0) format.insert(seconds + 2, QStringLiteral("','zzz"));
    return locale.toString(QTime(0, 0).addMSecs(elapsed), format);
}

}  // namespace gentrans
