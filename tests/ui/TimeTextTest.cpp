#include <gtest/gtest.h>

#include <QLocale>

#include "ui/TimeText.h"

namespace gentrans::test {
namespace {

// The C locale's long format is "HH:mm:ss t"; the zone must not show.
class TimeTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = QLocale();
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

TEST_F(TimeTextTest, TimesOfDayWithoutZoneAndDurationsWithMilliseconds) {
    struct Case {
        QTime start, end;
        const char* elapsed;
    };
    // clang-format off
    const Case cases[] = {
        {QTime(10, 0, 0),       QTime(10, 0, 12),     "00:00:12,000"},
        {QTime(10, 0, 0, 900),  QTime(10, 0, 1, 100), "00:00:00,200"},
        {QTime(23, 59, 50),     QTime(0, 0, 5),       "00:00:15,000"},  // across midnight
        {QTime(8, 30, 0),       QTime(9, 45, 30),     "01:15:30,000"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(ElapsedTimeText(c.start, c.end), c.elapsed) << c.start.toString().toStdString();
    EXPECT_EQ(LongTimeText(QTime(7, 5, 3)), "07:05:03");
}

}  // namespace
}  // namespace gentrans::test
