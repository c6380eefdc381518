#pragma once

#include <QString>
#include <QTime>

namespace gentrans {

// A time of day in the locale's long time format, without the time zone that Qt's long format
// appends: the status bar shows durations in the same format, and a zone makes no sense there.
QString LongTimeText(const QTime& time);

// end - start as a time of day with milliseconds after a comma ("00:00:00,123"); a negative difference (the run crossed
// midnight) gets a day added.
QString ElapsedTimeText(const QTime& start, const QTime& end);

}  // namespace gentrans
