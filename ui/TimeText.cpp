#include "ui/TimeText.h"

#include <QLocale>

namespace gentrans {

namespace {

constexpr int MillisecondsPerDay = 24 * 60 * 60 * 1000;

// Drops the zone fields ('t' runs outside quotes) and the blanks left around them.
QString withoutTimeZone(const QString& format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    return result.simplified();
}

}  // namespace

QString LongTimeText(const QTime& time)
{
    const QLocale locale;
    return locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

QString ElapsedTimeText(const QTime& start, const QTime& end)
{
    int elapsed = start.msecsTo(end);
    if (elapsed < 0)
        elapsed += MillisecondsPerDay;
    return LongTimeText(QTime(0, 0).addMSecs(elapsed));
}

}  // namespace gentrans
