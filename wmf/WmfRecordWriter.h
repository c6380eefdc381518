#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

namespace gentrans::wmf {

// Appends WMF records (32-bit size in words, 16-bit function, parameters) to one growing buffer,
// little-endian, and remembers the largest record. A record is opened with begin(), filled, and
// closed with end(), which writes its size; records do not nest.
class WmfRecordWriter {
public:
    void begin(std::uint16_t function);
    void word(int value);  // stored as 16 bits; callers pass values already in 16-bit range
    void dword(std::uint32_t value);
    void bytes(const QByteArray& data);  // padded with one zero byte to a whole word
    void end();

    // A whole record of 16-bit parameters.
    void record(std::uint16_t function, std::initializer_list<int> words);

    const QByteArray& data() const { return data_; }
    std::uint32_t maxRecordWords() const { return maxRecordWords_; }

private:
    QByteArray data_;
    qsizetype recordStart_ = -1;
    std::uint32_t maxRecordWords_ = 0;
};

}  // namespace gentrans::wmf
