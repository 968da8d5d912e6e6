// The parts of a PE32 or PE32+ file that Authenticode needs, read through bounds-checked offsets:
// a malformed file simply yields no image, never an over-read.
#pragma once

#include "platform/linux/FileDescriptor.h"
#include "platform/linux/PeLayout.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct evp_md_st EVP_MD;

namespace platform::authenticode
{
class PeImage
{
public:
    /** Opens and parses the file; nothing when it is unreadable or no well-formed PE image. */
    static std::unique_ptr<PeImage> open (const std::string& path);
    ~PeImage();

    /** True when the certificate table is present (the file claims to be signed). */
    bool hasCertificateTable() const { return layout.certTableSize > 0; }

    /** Where the headers put the parts that the image digest leaves out. */
    const PeLayout& getLayout() const { return layout; }

    uint64_t getSize() const { return fileSize; }

    /** The content of the first certificate-table entry when it is PKCS#7 signed data. */
    std::optional<std::vector<unsigned char>> firstSignedData() const;

    /** The Authenticode image digest: every byte of the file except the checksum field, the
        certificate-table directory entry and the certificate table itself. */
    std::optional<std::vector<unsigned char>> imageDigest (const EVP_MD* md) const;

    PeImage (const PeImage&) = delete;
    PeImage& operator= (const PeImage&) = delete;

private:
    PeImage (FileDescriptor file, uint64_t size);
    bool parse();
    bool read (uint64_t offset, void* out, size_t length) const;

    FileDescriptor file;
    uint64_t fileSize;
    PeLayout layout;
};
} // namespace platform::authenticode
