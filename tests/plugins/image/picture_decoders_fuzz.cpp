// Outside bytes into the picture decoders and into the importers' document
// entries: every input must end in a result, never in a crash or an overrun.

#include <cstddef>
#include <cstdint>

#include "core/document/memory_chunk_reader.h"
#include "core/document/releasable_object.h"
#include "plugins/image/jpg_importer.h"
#include "plugins/image/png_decoder.h"
#include "plugins/image/png_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedPictureC picture;
  PngHeaderC header;
  read_png(data, size, picture, header);
  decode_jpeg_picture(data, size, picture);

  // The same bytes as the chunks of a file entry.
  ReleasablePtr<PngImporterC> png(new PngImporterC());
  ReleasablePtr<JpgImporterC> jpg(new JpgImporterC());
  for (ImportableC* importer : {static_cast<ImportableC*>(png.get()), static_cast<ImportableC*>(jpg.get())}) {
    MemoryChunkReaderC reader;
    if (reader.open_memory(data, size, nullptr, 0) == CHUNK_OK && reader.open_chunk() == CHUNK_OK) {
      importer->load(&reader);
      importer->get_info();
    }
  }
  return 0;
}
