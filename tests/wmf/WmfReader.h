#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace gentrans::wmf::test {

// Record functions of [MS-WMF], written out here so the reader does not borrow the writer's.
namespace fn {
inline constexpr std::uint16_t Eof = 0x0000;
inline constexpr std::uint16_t SetMapMode = 0x0103;
inline constexpr std::uint16_t SetWindowOrg = 0x020B;
inline constexpr std::uint16_t SetWindowExt = 0x020C;
inline constexpr std::uint16_t SetTextColor = 0x0209;
inline constexpr std::uint16_t CreatePen = 0x02FA;
inline constexpr std::uint16_t CreateFont = 0x02FB;
inline constexpr std::uint16_t CreateBrush = 0x02FC;
inline constexpr std::uint16_t SelectObject = 0x012D;
inline constexpr std::uint16_t IntersectClipRect = 0x0416;
inline constexpr std::uint16_t Polyline = 0x0325;
inline constexpr std::uint16_t Polygon = 0x0324;
inline constexpr std::uint16_t PolyPolygon = 0x0538;
inline constexpr std::uint16_t Rectangle = 0x041B;
inline constexpr std::uint16_t Ellipse = 0x0418;
inline constexpr std::uint16_t ExtTextOut = 0x0A32;
inline constexpr std::uint16_t StretchDib = 0x0F43;
}  // namespace fn

// One record after the metafile header: its function and its parameter words.
struct ReadRecord {
    std::uint16_t function = 0;
    std::vector<std::int16_t> words;
    QByteArray bytes;  // the parameters as raw bytes, for text and face names
};

struct ReadPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ReadPoint&, const ReadPoint&) = default;
};

struct ReadFont {
    int height = 0;
    int escapement = 0;
    int weight = 0;
    bool italic = false;
    QString faceName;
};

// An independent reading of a placeable metafile. Every breach of the format or of object
// bookkeeping found while walking the records goes into problems:
// placeable key, checksum, bounds and units; header record fields; record sizes adding up to the
// announced file size and the largest record; EOF last and only last; objects created at the
// lowest free index, selected and deleted only while alive, never deleted while selected or held
// by a saved DC, all deleted by the end, the table never larger than announced; SaveDC/RestoreDC
// balanced.
struct WmfReading {
    int right = 0;
    int bottom = 0;
    int unitsPerInch = 0;
    int announcedObjects = 0;
    int usedObjects = 0;
    std::uint32_t maxRecordWords = 0;
    std::vector<ReadRecord> records;  // without the header record, EOF included
    std::vector<std::string> problems;

    std::vector<const ReadRecord*> find(std::uint16_t function) const;
};

WmfReading readWmf(const QByteArray& file);

// Decoders for single records.
std::vector<ReadPoint> polylinePoints(const ReadRecord& record);  // META_POLYLINE / META_POLYGON
QByteArray extTextOutText(const ReadRecord& record);
ReadFont fontOf(const ReadRecord& record);  // META_CREATEFONTINDIRECT

// All points of consecutive polyline records joined, dropping the point a chunk repeats from the
// previous one.
std::vector<ReadPoint> joinedPolylines(const WmfReading& reading);

}  // namespace gentrans::wmf::test
