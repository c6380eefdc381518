#pragma once

#include <QByteArray>

#include <cstdint>

namespace gentrans::wmf {

// The complete placeable metafile around a run of drawing records: the 22-byte placeable header
// (bounds 0, 0, width, height at 96 units per inch), the META_HEADER record, the records and the
// EOF record. maxRecordWords and objects describe the records; the EOF record is accounted for here.
// width and height must already lie in 1..32767.
QByteArray assemblePlaceableMetafile(int width, int height, const QByteArray& records, std::uint32_t maxRecordWords,
                                     int objects);

}  // namespace gentrans::wmf
