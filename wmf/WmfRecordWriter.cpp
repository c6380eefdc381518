/*
 * Builds each record in place at the end of the buffer: begin() leaves room for the size, the
 * appends follow, and end() goes back to fill it in.
 */
#include "wmf/WmfRecordWriter.h"

namespace gentrans::wmf {

void WmfRecordWriter::begin(std::uint16_t function) {
    // Kept as an offset, since appending may reallocate the buffer.
    recordStart_ = data_.size();
    dword(0);  // size, patched by end()
    word(function);
}

void WmfRecordWriter::word(int value) {
    // Negative coordinates become two's complement: -2 is stored as FE FF.
    const auto v = static_cast<std::uint16_t>(value);
    data_.append(static_cast<char>(v & 0xFF));
    data_.append(static_cast<char>(v >> 8));
}

void WmfRecordWriter::dword(std::uint32_t value) {
    word(static_cast<int>(value & 0xFFFF));
    word(static_cast<int>(value >> 16));
}

void WmfRecordWriter::bytes(const QByteArray& data) {
    data_.append(data);
    if (data.size() % 2 != 0) {
        data_.append('\0');
    }
}

void WmfRecordWriter::end() {
    // Counts the size and function fields too, so a record without parameters has 3 words.
    const auto words = static_cast<std::uint32_t>((data_.size() - recordStart_) / 2);
    auto* p = reinterpret_cast<unsigned char*>(data_.data()) + recordStart_;
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>((words >> (8 * i)) & 0xFF);
    }
    if (words > maxRecordWords_) {
        maxRecordWords_ = words;
    }
    recordStart_ = -1;
}

void WmfRecordWriter::record(std::uint16_t function, std::initializer_list<int> words) {
    begin(function);
    for (int w : words) {
        word(w);
    }
    end();
}

}  // namespace gentrans::wmf
