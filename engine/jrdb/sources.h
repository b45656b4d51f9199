// What an import reads: JRDB text files named on the command line or in the window, found
// in folders, or held in .lzh and .zip packs as JRDB delivers them. Each data file is read
// as a stream of chunks, whether it lies on disk or inside a pack, so that a year of
// results never sits in memory whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "jrdb/filetype.h"

namespace zenk::jrdb {

// One JRDB data file to import.
struct DataFile {
    std::string path;     // the file on disk; the pack when `member` is set
    std::string member;   // its name inside the pack, "" for a file on disk
    std::string name;     // its own base name, which says its type
    FileKind kind;

    // "PACI260103.zip:BAC260103.txt" or the path, for messages.
    std::string display() const;
};

struct Gathered {
    std::vector<DataFile> files;          // in the order to import (see GatherInputs)
    std::vector<std::u16string> skipped;  // JRDB files of a type the importer does not use
    std::vector<std::u16string> errors;   // inputs that cannot be read at all, junk in packs
};

// Expands the inputs: files, packs (by the extension .lzh or .zip, any case; the content
// decides whether it is an archive at all) and folders (their files and packs, all the way
// down). The files come ordered so that every record finds what it refers to already
// stored: programmes first, then meeting days, jockeys, results, entries and payouts,
// each type by its name (the date JRDB puts in it).
Gathered GatherInputs(const std::vector<std::string>& inputs);

// A chunk source: bytes read into buf (at most n), 0 at the end, negative on a read error.
using ChunkSource = std::function<std::ptrdiff_t(char* buf, std::size_t n)>;

// Opens the data file and hands its content to `use` as a chunk source. Throws
// SourceError when the file or pack cannot be opened or the member is gone.
void ReadDataFile(const DataFile& file, const std::function<void(const ChunkSource&)>& use);

// The byte size of the data file, as far as known before reading (0 when unknown); for
// progress.
long long DataFileSize(const DataFile& file);

struct SourceError {
    std::u16string message;
};

}  // namespace zenk::jrdb
