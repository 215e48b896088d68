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

// Whether `font` is a collection of faces (a .ttc or .otc file) rather than one face.
bool isCollection(std::string_view font);

// The face at `index` of a font file as a program of its own: a collection's face with the tables
// it shares with the others copied in, or the file itself when it holds one face (index 0). Empty
// when there is no such face or its directory is damaged.
std::string sfntFace(std::string_view font, int index);

// A font program of these tables under `version` (0x00010000 for TrueType, 'OTTO' for CFF), with
// the checksums and the head table's checksum adjustment filled in.
std::string sfntProgram(std::uint32_t version, std::map<std::string, std::string> tables);

}  // namespace quarrix::pdf::detail
