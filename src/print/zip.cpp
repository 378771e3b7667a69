/*
 * Writes a ZIP archive into one string. Each add deflates its data, appends a local header and the
 * compressed bytes, and records the entry's name, CRC, sizes and offset. finish appends the
 * central directory built from those records and the end record that points to it, then hands over
 * the string; after that the writer refuses both calls. Every limit in add is checked before
 * anything is appended, so a refused entry leaves the archive as it was.
 */
#include "print/zip.hpp"

#include <zlib.h>

#include <limits>

namespace korvalen {

namespace {

constexpr std::uint64_t maxU32 = std::numeric_limits<std::uint32_t>::max();

// Little-endian, as every ZIP field is: 0x1234 is written as 0x34 and then 0x12.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// Raw deflate (no zlib header or trailer), as ZIP's method 8 expects.
Result<std::string> deflateRaw(std::string_view data) {
  // zlib counts input in uInt, so larger data cannot be passed in one call.
  if (data.size() > std::numeric_limits<uInt>::max()) return std::unexpected(zipError());
  z_stream z{};
  // Window bits -15 select raw deflate with a 32 KiB window; memory level 8 is zlib's default.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::unexpected(zipError());
  // deflateBound leaves room for the whole output, so a single deflate with Z_FINISH has to reach
  // Z_STREAM_END; any other result is treated as an error.
  std::string packed(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  const int rc = deflate(&z, Z_FINISH);
  // total_out is the compressed length, and the buffer is cut to it.
  const auto written = z.total_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::unexpected(zipError());
  packed.resize(written);
  return packed;
}

}  // namespace

Error zipError() {
  return Error{"לא הצלחנו ליצור את קובץ ה-Word", ErrorCode::saveFailed};
}

Status ZipWriter::add(std::string_view name, std::string_view data) {
  // The name length and the entry count are 16-bit fields, so at most 65535 bytes of name and
  // 65535 entries are accepted.
  if (finished_ || name.empty() || name.size() > 0xffff || entries_.size() >= 0xffff)
    return std::unexpected(zipError());
  auto packed = deflateRaw(data);
  if (!packed) return std::unexpected(packed.error());
  const std::uint64_t offset = out_.size();
  // The entry ends 30 header bytes plus the name plus the packed data after its offset. It must
  // end within 32-bit range so that every offset fits: an entry at 100 named "a" with 50 packed
  // bytes ends at 181.
  const std::uint64_t end = offset + 30 + name.size() + packed->size();
  if (data.size() > maxU32 || end > maxU32) return std::unexpected(zipError());

  Entry e;
  e.name = std::string(name);
  e.crc = static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<z_size_t>(data.size())));
  e.packed = static_cast<std::uint32_t>(packed->size());
  e.size = static_cast<std::uint32_t>(data.size());
  // The offset is the archive's length before this entry's header; the central directory points
  // back to it.
  e.offset = static_cast<std::uint32_t>(offset);

  // Local file header.
  put32(out_, 0x04034b50);
  put16(out_, 20);  // version needed: deflate
  put16(out_, 0);   // flags
  put16(out_, 8);   // method: deflate
  put16(out_, 0);   // time
  put16(out_, 0);   // date
  put32(out_, e.crc);
  put32(out_, e.packed);
  put32(out_, e.size);
  put16(out_, static_cast<std::uint32_t>(e.name.size()));
  put16(out_, 0);  // extra field length
  out_ += e.name;
  out_ += *packed;
  entries_.push_back(std::move(e));
  return {};
}

Result<std::string> ZipWriter::finish() {
  if (finished_) return std::unexpected(zipError());
  finished_ = true;
  // The central directory starts where the last entry ended; the end record stores this offset and
  // the directory's size.
  const std::uint64_t start = out_.size();
  for (const Entry& e : entries_) {
    put32(out_, 0x02014b50);
    put16(out_, 20);  // version made by
    put16(out_, 20);  // version needed
    put16(out_, 0);   // flags
    put16(out_, 8);   // method
    put16(out_, 0);   // time
    put16(out_, 0);   // date
    put32(out_, e.crc);
    put32(out_, e.packed);
    put32(out_, e.size);
    put16(out_, static_cast<std::uint32_t>(e.name.size()));
    put16(out_, 0);  // extra field length
    put16(out_, 0);  // comment length
    put16(out_, 0);  // disk number
    put16(out_, 0);  // internal attributes
    put32(out_, 0);  // external attributes
    put32(out_, e.offset);
    out_ += e.name;
  }
  const std::uint64_t size = out_.size() - start;
  // Both values must fit the end record's 32-bit fields.
  if (start > maxU32 || size > maxU32) return std::unexpected(zipError());
  put32(out_, 0x06054b50);
  put16(out_, 0);  // this disk
  put16(out_, 0);  // disk of the central directory
  // The count on this disk and the total count are equal because the archive has a single disk.
  put16(out_, static_cast<std::uint32_t>(entries_.size()));
  put16(out_, static_cast<std::uint32_t>(entries_.size()));
  put32(out_, static_cast<std::uint32_t>(size));
  put32(out_, static_cast<std::uint32_t>(start));
  put16(out_, 0);  // comment length
  // The buffer is moved out, and the writer keeps no copy of it.
  return std::move(out_);
}

}  // namespace korvalen
