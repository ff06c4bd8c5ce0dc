/*
 * Inflates zlib-compressed data and looks up embedded resources by name to expand them.
 */
#include "core/common/uResources.h"

#include <stdexcept>
#include <string_view>

#include <zlib.h>

std::string ExpandCompressed(const unsigned char* data, size_t size)
{
    z_stream zs{};
    // inflateInit expects the zlib header, not raw deflate or gzip data.
    if (inflateInit(&zs) != Z_OK)
        throw std::runtime_error("Failed to init deflate");
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    std::string out;
    char buf[16384];
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw std::runtime_error("Compress Failed");
        }
        // Appends only the bytes produced in this round, since the buffer is reused for each 16
        // KiB chunk.
        out.append(buf, sizeof buf - zs.avail_out);
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            // Input ended before the stream did: the data are cut short.
            inflateEnd(&zs);
            throw std::runtime_error("Compress Failed");
        }
    } while (rc != Z_STREAM_END);
    inflateEnd(&zs);
    return out;
}

std::string ExpandResource(const std::string& name)
{
    // A linear search on the exact name, where the first match wins.
    for (size_t i = 0; i < kEmbeddedResourceCount; ++i)
        if (std::string_view(kEmbeddedResources[i].name) == name)
            return ExpandCompressed(kEmbeddedResources[i].data, kEmbeddedResources[i].size);
    throw std::runtime_error("[ExpandResource] No resource \"" + name + "\"");
}
