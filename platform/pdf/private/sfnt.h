// Reading and writing the table directory of an OpenType or TrueType font program, for the
// subsetters. Plain C++ on bytes, big-endian as the format is.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quarrix::pdf::detail {

std::uint32_t read16(std::string_view bytes, size_t at);  // 0 past the end
std::uint32_t read32(std::string_view bytes, size_t at);
void put16(std::string& bytes, std::uint32_t value);
void put32(std::string& bytes, std::uint32_t value);

// The tables of a font program by tag, viewing into `font`; empty when the directory is damaged.
std::map<std::string, std::string_view> sfntTables(std::string_view font);

// A font program of these tables under `version` (0x00010000 for TrueType, 'OTTO' for CFF), with
// the checksums and the head table's checksum adjustment filled in.
std::string sfntProgram(std::uint32_t version, std::map<std::string, std::string> tables);

}  // namespace quarrix::pdf::detail
