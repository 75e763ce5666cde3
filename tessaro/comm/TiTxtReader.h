#pragma once
// TI-TXT firmware files read into the blocks the bootstrap loader writes.
//
// A line beginning with "@" sets the load address (hexadecimal); other lines carry byte
// values as blank-separated tokens of one or two hexadecimal digits; a line beginning with
// "q" ends the file. Lines end in LF or CR LF and are read whole, whatever their length.
// Bytes are collected from the address on; an "@" line and the end write what has been
// collected (unless it goes on where they end), and after a data line, while more than
// 224 bytes are collected, at most 240 of them go as one block (so 16-byte lines give
// blocks of 240), one fewer where the next block would start at an odd address.
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace tessaro {

struct TiTxtBlock {
  std::uint32_t Address = 0;
  QByteArray Bytes;
  int LinesRead = 0;  // lines read when the block is complete
};

struct TiTxtImage {
  // The blocks, in the order they are written; on a fault, those before it.
  std::vector<TiTxtBlock> Blocks;
  // 0, or 97 for a fault: a token that is no byte value, an address past 0xFFFF, a
  // block reaching past it, data before the first "@", or no data byte at all. The
  // fault comes in place of the block it is found in.
  int Status = 0;
  int Lines = 0;  // lines read, the "q" line included
};

inline constexpr int kTiTxtBlockSize = 240;
inline constexpr int kTiTxtBlockThreshold = kTiTxtBlockSize - 16;

TiTxtImage ReadTiTxt(QByteArrayView text);
// The lines that ReadTiTxt reads of `text`: up to the end, or up to and with the first
// line beginning with "q".
int CountTiTxtLines(QByteArrayView text);

}  // namespace tessaro
