#include "EDeklaracje/zip_routines.h"

#include <openssl/evp.h>
#include <zip.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "lib/packed_string.h"

namespace qo::edeklaracje {

namespace {

struct ZipSourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using ZipSource = std::unique_ptr<zip_source_t, ZipSourceFree>;

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};

constexpr int CompressionLevel = 2;

// An archive written into memory; Add copies the bytes, Finish gives the archive.
class MemoryZip {
public:
    MemoryZip() {
        zip_error_t error;
        zip_error_init(&error);
        source_.reset(zip_source_buffer_create(nullptr, 0, 0, &error));
        zip_error_fini(&error);
        if (!source_) throw std::runtime_error("zip: no memory source");
        zip_source_keep(source_.get());
        zip_error_init(&error);
        archive_.reset(zip_open_from_source(source_.get(), ZIP_TRUNCATE, &error));
        zip_error_fini(&error);
        if (!archive_) throw std::runtime_error("zip: cannot open the memory archive");
    }

    void Add(const std::string& name, std::string_view bytes) {
        zip_source_t* data = zip_source_buffer(archive_.get(), bytes.data(), bytes.size(), 0);
        if (!data) throw std::runtime_error("zip: no entry source");
        const zip_int64_t index =
            zip_file_add(archive_.get(), name.c_str(), data, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            throw std::runtime_error("zip: cannot add " + name);
        }
        if (zip_set_file_compression(archive_.get(), static_cast<zip_uint64_t>(index),
                                     ZIP_CM_DEFLATE, CompressionLevel) != 0)
            throw std::runtime_error("zip: cannot set the compression");
    }

    // The buffers passed to Add must live until here.
    std::string Finish() {
        if (zip_close(archive_.get()) != 0)
            throw std::runtime_error("zip: cannot write the archive");
        archive_.release();
        std::string out;
        zip_source_t* s = source_.get();
        if (zip_source_open(s) != 0) return out;  // no entries leave no archive
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(s, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) out.resize(st.size);
        const zip_int64_t n = zip_source_read(s, out.data(), out.size());
        zip_source_close(s);
        if (n < 0) throw std::runtime_error("zip: cannot read the archive");
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

private:
    ZipSource source_;
    std::unique_ptr<zip_t, ZipDiscard> archive_;
};

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Nie można otworzyć pliku " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ZipXML(std::string_view Data) {
    MemoryZip zip;
    zip.Add("XMLZ.XML", Data);
    return zip.Finish();
}

void ZipXMLWithDigest(std::string_view Data, bool Base64, std::string& Digest, std::string& Zip) {
    const std::string archive = ZipXML(Data);
    Digest = MD5Hex(archive);
    Zip = Base64 ? EncodeBase64Lines(archive) : archive;
}

void ZipFiles(const std::vector<std::string>& FileNames, bool Base64, std::string& Zip) {
    std::vector<std::string> contents;
    contents.reserve(FileNames.size());
    for (const std::string& name : FileNames) contents.push_back(ReadWholeFile(name));
    MemoryZip zip;
    for (std::size_t i = 0; i < FileNames.size(); ++i) zip.Add(BaseName(FileNames[i]), contents[i]);
    const std::string archive = zip.Finish();
    Zip = Base64 ? EncodeBase64Lines(archive) : archive;
}

std::string EncodeBase64Lines(std::string_view Bytes) {
    const std::string plain = lib::Base64Encode(Bytes);
    std::string out;
    out.reserve(plain.size() + plain.size() / 38 + 2);
    for (std::size_t i = 0; i < plain.size(); i += 76) {
        out.append(plain, i, 76);
        if (i + 76 <= plain.size()) out += "\r\n";
    }
    return out;
}

std::string MD5Hex(std::string_view Bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(Bytes.data(), Bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("md5 failed");
    return lib::BytesToHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace qo::edeklaracje
