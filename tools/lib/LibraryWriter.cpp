/*
 * Builds a protocol library file from a list of entries. Each protocol is serialized to a blob
 * first, because the header total and the index records need the blob sizes. Then the header, the
 * index records and the numbered blobs are written in that order. The content is deflated as one
 * stream and written with an atomic file write.
 */
#include "LibraryWriter.h"

#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/ZStream.h"
#include "protocol/DurationText.h"

namespace irt {

Bytes BuildLibraryContent(const TMyClientGsList& Library, const LibraryFileOptions& Options) {
    std::vector<Bytes> blobs;
    for (const auto& e : Library) {
        blobs.push_back(WriteProtocolBlob(*e.View));
        // Index records keep the blob length in 16 bits, so a larger blob throws std::length_error
        // instead of being written with a wrong length.
        if (blobs.back().size() > 65535) throw std::length_error("protocol too large for a library file");
    }

    TLibraryHeader h;
    h.Magic = Options.Magic;
    h.Count = int32_t(Library.size());
    h.Name = Options.Name;
    // The fixed part is the header, plus, for each entry, one index record and the 4-byte number
    // written before its blob. Blob bytes are added next, so two entries with 100- and 200-byte
    // blobs give Size + 2 * (index record size + 4) + 300.
    h.TotalSize = int64_t(TLibraryHeader::Size + Library.size() * (TProtocolIndexRec::Size + 4));
    for (const auto& b : blobs) h.TotalSize += int64_t(b.size());
    if (Options.WithCheck) h.Check = CalcLibraryCheck(h.Count, h.Magic, TrimBlanks(h.Name.view()), h.TotalSize);

    ByteWriter w;
    h.write(w);
    for (size_t i = 0; i < Library.size(); ++i) {
        const auto& e = Library[i];
        TProtocolIndexRec rec;
        rec.BlobLength = uint16_t(blobs[i].size());
        rec.Name = e.Name;
        rec.Description = e.Description;
        rec.Selectable = e.Selectable;
        rec.IndexValue = e.IndexValue;
        rec.Kind = e.Kind;
        rec.write(w);
    }
    // The blobs follow all index records in the same order, each led by its entry number.
    for (size_t i = 0; i < Library.size(); ++i) {
        w.i32(Library[i].Number);
        w.bytes(blobs[i]);
    }
    return w.take();
}

Bytes BuildLibraryFile(const TMyClientGsList& Library, const LibraryFileOptions& Options) {
    return DeflateBytes(BuildLibraryContent(Library, Options));
}

bool WriteLibraryFile(const std::string& Path, const TMyClientGsList& Library, const LibraryFileOptions& Options) {
    return WriteFileAtomic(Path, BuildLibraryFile(Library, Options));
}

} // namespace irt
