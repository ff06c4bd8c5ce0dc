#pragma once

#include <cstddef>
#include <string>

// One resource compressed into the program at build time (deflate with the zlib header).
struct TEmbeddedResource
{
    const char* name;
    const unsigned char* data;
    size_t size;
};

extern const TEmbeddedResource kEmbeddedResources[];
extern const size_t kEmbeddedResourceCount;

// Inflates zlib data. Raises "Failed to init deflate" when the decompressor cannot start and
// "Compress Failed" when the data are damaged.
std::string ExpandCompressed(const unsigned char* data, size_t size);

// The expanded text of an embedded resource by its file name (for example
// "project_create.sql"); raises when there is no such resource.
std::string ExpandResource(const std::string& name);
