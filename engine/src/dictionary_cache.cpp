#include "dictionary_cache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "cache_file.h"
#include "engine/input_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kl {
namespace {

namespace fs = std::filesystem;

// The dictionary is read for its key in blocks of this size, which stay in
// the processor's cache between the read and the checksum.
constexpr std::size_t kKeyBlock = std::size_t{1} << 18;
constexpr std::uint64_t kMagic = 0x3130544349444C4BULL;  // "KLDICT01" where bytes run low to high
// 4: the key's checksum covers the whole dictionary (3: its first and last 4 KiB).
constexpr std::uint64_t kLayout = 4;
constexpr std::size_t kMaxWordLength = 128;
constexpr std::uint64_t kUtf8 = 1;
constexpr std::uint64_t kLfLineEnds = 2;
// Masks per block of the mask index: a block is one page, checked as a whole.
constexpr std::size_t kBlockMasks = 1024;
// Up to this many letters in a source, its submasks are looked up one by one
// (at most 2^12); with more, the index is read from the start up to the
// source's own mask.
constexpr int kMostLookedUpBits = 12;

// A cache file, in this order, each part starting at a multiple of 8 bytes:
//   Header;
//   the dictionary's path (padded);
//   the directory: per block of kBlockMasks masks, its first mask (4 bytes,
//     then 4 zero bytes) and its checksum (8 bytes);
//   the distinct letter masks of the words, ascending, 4 bytes each (padded);
//   per mask a record: where its group begins in the data (8 bytes), its
//     number of words (4), their bytes (4) and the group's checksum (8);
//   the data: per group its words' places in the dictionary (4 bytes each),
//     their lengths (1 byte each) and their bytes, in dictionary order,
//     padded to 4; the whole padded to 8.
// The header's checksum covers the header, the path and the directory.
struct Header {
  std::uint64_t Magic = kMagic;
  std::uint64_t Layout = kLayout;
  std::uint64_t SourceSize = 0;
  std::int64_t SourceModified = 0;
  std::uint64_t SourceHash = 0;
  std::uint64_t PathLength = 0;
  std::uint64_t WordCount = 0;
  std::uint64_t GroupCount = 0;
  std::uint64_t Flags = 0;
  std::int64_t SkippedWords = 0;
  std::uint64_t DataBytes = 0;
  std::uint64_t FileSize = 0;
  std::uint64_t Checksum = 0;
};
constexpr std::size_t kDirectoryEntry = 16;
constexpr std::size_t kRecord = 24;
// Groups that lie closer than this in the file are read in one read. The
// bytes between are copied into fresh memory too, which costs more than a
// read of its own beyond a kilobyte or so (a names list's groups lie all over
// the data, a long source's in runs).
constexpr std::uint64_t kJoinedGap = std::uint64_t{1} << 10;
// A block's state: its masks were read and their checksum was right; its
// records were read.
constexpr std::uint8_t kMasksChecked = 1;
constexpr std::uint8_t kRecordsRead = 2;

constexpr std::uint64_t Padded(std::uint64_t n, std::uint64_t to = 8) {
  return (n + to - 1) / to * to;
}

// A fast check of whole 64-bit words, Fletcher's way in four lanes: running
// sums and sums of sums, which see a changed, lost or moved word. It finds a
// damaged or half-written file; it does not guard against forgery.
std::uint64_t Checksum(const unsigned char* data, std::size_t bytes, std::uint64_t seed = 0) {
  std::array<std::uint64_t, 4> sum = {};
  std::array<std::uint64_t, 4> sumOfSums = {};
  std::size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint64_t word;
      std::memcpy(&word, data + i + 8 * k, 8);
      sum[k] += word;
      sumOfSums[k] += sum[k];
    }
  }
  std::uint64_t hash = (bytes ^ seed) * 0x9E3779B97F4A7C15ULL;
  for (; i < bytes; ++i) hash = (hash ^ data[i]) * 0x100000001B3ULL;
  for (std::size_t k = 0; k < 4; ++k) {
    hash = std::rotl(hash ^ sum[k], 31) * 0x9E3779B97F4A7C15ULL;
    hash = std::rotl(hash ^ sumOfSums[k], 27) * 0x9E3779B97F4A7C15ULL;
  }
  return hash;
}

// A group's checksum also covers its mask and its sizes, which lie elsewhere.
std::uint64_t GroupChecksum(const unsigned char* data, std::uint32_t mask, std::uint32_t count,
                            std::uint32_t bytes) {
  const std::uint64_t seed = (std::uint64_t{mask} << 32 | count) * 0xD6E8FEB86659FD93ULL ^ bytes;
  return Checksum(data, std::size_t{5} * count + bytes, seed);
}

// Sorts (mask << 32 | place) by the mask, places of one mask staying in their
// order: three passes of 11 bits over the mask, several times faster than a
// comparison sort of a million words.
void SortByMask(std::vector<std::uint64_t>& order) {
  std::vector<std::uint64_t> other(order.size());
  for (unsigned shift = 32; shift < 64; shift += 11) {
    std::vector<std::size_t> starts(2049, 0);
    for (const std::uint64_t w : order) ++starts[((w >> shift) & 2047) + 1];
    for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
    for (const std::uint64_t w : order) other[starts[(w >> shift) & 2047]++] = w;
    order.swap(other);
  }
}

template <typename T>
T Load(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Where the parts of a cache file begin, from its header; nullopt when the
// header's sizes do not make a file of its size.
struct Parts {
  std::uint64_t Directory, Masks, Records, Data, Blocks;
};
std::optional<Parts> PartsOf(const Header& h, std::uint64_t fileSize) {
  // Every count is bounded by the file's size before it is multiplied, so
  // nothing below overflows.
  if (h.FileSize != fileSize || h.PathLength > fileSize || h.GroupCount > fileSize ||
      h.WordCount > static_cast<std::uint64_t>(INT32_MAX) || h.GroupCount > h.WordCount ||
      h.DataBytes > fileSize) {
    return std::nullopt;
  }
  Parts p;
  p.Blocks = (h.GroupCount + kBlockMasks - 1) / kBlockMasks;
  p.Directory = sizeof(Header) + Padded(h.PathLength);
  p.Masks = p.Directory + p.Blocks * kDirectoryEntry;
  p.Records = p.Masks + Padded(h.GroupCount * 4);
  p.Data = p.Records + h.GroupCount * kRecord;
  if (p.Data + h.DataBytes != fileSize || h.DataBytes % 8 != 0) return std::nullopt;
  return p;
}

std::uint64_t HeaderChecksum(Header header, const unsigned char* file, const Parts& parts) {
  header.Checksum = 0;
  const std::uint64_t seed = Checksum(reinterpret_cast<const unsigned char*>(&header), sizeof header);
  return Checksum(file + sizeof(Header), static_cast<std::size_t>(parts.Masks - sizeof(Header)), seed);
}

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 0xCBF29CE484222325ULL) {
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  return hash;
}

// The prepared form's file is named after the dictionary's absolute path.
std::string CacheFile(const std::string& folder, const std::string& absolutePath) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.kld", static_cast<unsigned long long>(Fnv1a(absolutePath)));
  return cache_file::Join(folder, name);
}

}  // namespace

void ContentChecksum::Pieces(const unsigned char* data, std::size_t pieces) {
#if defined(__SSE2__)
  __m128i sum[4];
  __m128i sumOfSums[4];
  for (int k = 0; k < 4; ++k) {
    sum[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum_ + 2 * k));
    sumOfSums[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sumOfSums_ + 2 * k));
  }
  for (std::size_t i = 0; i < pieces; ++i, data += kPiece) {
    for (int k = 0; k < 4; ++k) {
      sum[k] = _mm_add_epi64(sum[k], _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k)));
      sumOfSums[k] = _mm_add_epi64(sumOfSums[k], sum[k]);
    }
  }
  for (int k = 0; k < 4; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum_ + 2 * k), sum[k]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sumOfSums_ + 2 * k), sumOfSums[k]);
  }
#else
  for (std::size_t i = 0; i < pieces; ++i, data += kPiece) {
    for (std::size_t k = 0; k < 8; ++k) {
      std::uint64_t word;
      std::memcpy(&word, data + 8 * k, 8);
      sum_[k] += word;
      sumOfSums_[k] += sum_[k];
    }
  }
#endif
}

void ContentChecksum::Feed(const char* bytes, std::size_t size) {
  if (size == 0) return;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  total_ += size;
  if (tailSize_ > 0) {  // the piece the last feed left, completed first
    const std::size_t take = std::min(size, kPiece - tailSize_);
    std::memcpy(tail_ + tailSize_, data, take);
    tailSize_ += take;
    data += take;
    size -= take;
    if (tailSize_ < kPiece) return;
    Pieces(tail_, 1);
    tailSize_ = 0;
  }
  Pieces(data, size / kPiece);
  tailSize_ = size % kPiece;
  std::memcpy(tail_, data + size - tailSize_, tailSize_);
}

std::uint64_t ContentChecksum::Value() const {
  std::uint64_t hash = total_ * 0x9E3779B97F4A7C15ULL;
  for (std::size_t i = 0; i < tailSize_; ++i) hash = (hash ^ tail_[i]) * 0x100000001B3ULL;
  for (std::size_t k = 0; k < 8; ++k) {
    hash = std::rotl(hash ^ sum_[k], 31) * 0x9E3779B97F4A7C15ULL;
    hash = std::rotl(hash ^ sumOfSums_[k], 27) * 0x9E3779B97F4A7C15ULL;
  }
  return hash;
}

std::optional<DictionaryKey> KeyOf(const std::string& path, InputFile& file) {
  // The whole file, not a sample: an edit anywhere that keeps the size and
  // the time (cp -p, rsync -t, a clock's coarse resolution) changes the key.
  // Read from the page cache this costs about what opening the prepared form
  // saves over splitting the text a tenth of.
  int error = 0;
  if (!file.Rewind(error)) return std::nullopt;
  const auto block = std::make_unique_for_overwrite<char[]>(kKeyBlock);
  ContentChecksum checksum;
  for (;;) {
    const std::size_t got = file.Read(block.get(), kKeyBlock, error);
    if (error != 0) return std::nullopt;
    if (got == 0) break;
    checksum.Feed(block.get(), got);
  }
  return KeyAfterReading(path, file, checksum);
}

std::optional<DictionaryKey> KeyAfterReading(const std::string& path, const InputFile& file,
                                             const ContentChecksum& checksum) {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  if (checksum.Bytes() != file.Size() || !FileState(path, size, modified) || size != file.Size() ||
      modified != file.Modified()) {
    return std::nullopt;
  }
  DictionaryKey key;
  key.Path = cache_file::Absolute(path);
  if (key.Path.empty()) return std::nullopt;
  key.Size = size;
  key.Modified = modified;
  key.ContentHash = checksum.Value();
  return key;
}

std::unique_ptr<PreparedDictionary> PreparedDictionary::Open(const std::string& folder,
                                                             const std::string& path, InputFile& dictionary,
                                                             TextReading& reading) {
  const std::string absolute = cache_file::Absolute(path);
  if (absolute.empty()) return nullptr;
  InputFile file = InputFile::Open(CacheFile(folder, absolute));
  if (!file.IsOpen() || file.Size() < sizeof(Header) || file.Size() > SIZE_MAX) return nullptr;
  int error = 0;
  Header header;
  if (!file.ReadAt(0, &header, sizeof header, error)) return nullptr;
  if (header.Magic != kMagic || header.Layout != kLayout || header.SourceSize != dictionary.Size() ||
      header.SourceModified != dictionary.Modified() || header.PathLength != absolute.size()) {
    return nullptr;
  }
  const auto key = KeyOf(path, dictionary);
  if (!key || key->Path != absolute || header.SourceHash != key->ContentHash) return nullptr;
  // The sizes are checked against the file's before anything else is read,
  // so that no read reaches past the file or allocates more than it holds.
  const auto parts = PartsOf(header, file.Size());
  if (!parts) return nullptr;
  // The header, the path and the directory, which the header's checksum covers.
  std::vector<unsigned char> head(static_cast<std::size_t>(parts->Masks));
  if (!file.ReadAt(0, head.data(), head.size(), error) ||
      std::memcmp(head.data() + sizeof(Header), absolute.data(), absolute.size()) != 0 ||
      HeaderChecksum(header, head.data(), *parts) != header.Checksum) {
    return nullptr;
  }
  std::unique_ptr<PreparedDictionary> prepared(new PreparedDictionary);
  prepared->count_ = static_cast<std::int32_t>(header.WordCount);
  prepared->groups_ = static_cast<std::size_t>(header.GroupCount);
  prepared->directory_.assign(head.begin() + static_cast<std::ptrdiff_t>(parts->Directory), head.end());
  // Room for the index, read a block at a time when first wanted: pages never
  // written take no memory.
  prepared->masks_ = std::make_unique_for_overwrite<std::uint32_t[]>(prepared->groups_);
  prepared->records_ = std::make_unique_for_overwrite<unsigned char[]>(prepared->groups_ * kRecord);
  prepared->blockState_.assign(static_cast<std::size_t>(parts->Blocks), 0);
  prepared->masksAt_ = parts->Masks;
  prepared->recordsAt_ = parts->Records;
  prepared->dataAt_ = parts->Data;
  prepared->dataBytes_ = header.DataBytes;
  prepared->file_ = std::move(file);
  reading = TextReading{};
  reading.Utf8 = (header.Flags & kUtf8) != 0;
  reading.LfLineEnds = (header.Flags & kLfLineEnds) != 0;
  reading.SkippedWords = header.SkippedWords;
  return prepared;
}

PreparedDictionary::~PreparedDictionary() = default;

std::uint32_t PreparedDictionary::FirstMask(std::size_t block) const {
  return Load<std::uint32_t>(directory_.data() + block * kDirectoryEntry);
}

bool PreparedDictionary::CheckBlock(std::size_t block) {
  if ((blockState_[block] & kMasksChecked) != 0) return true;
  const std::size_t first = block * kBlockMasks;
  const std::size_t n = std::min(kBlockMasks, groups_ - first);
  const unsigned char* entry = directory_.data() + block * kDirectoryEntry;
  int error = 0;
  if (!file_.ReadAt(masksAt_ + std::uint64_t{4} * first, masks_.get() + first, n * 4, error) ||
      Load<std::uint32_t>(entry) != masks_[first] ||
      Checksum(reinterpret_cast<const unsigned char*>(masks_.get() + first), n * 4) !=
          Load<std::uint64_t>(entry + 8)) {
    return false;
  }
  blockState_[block] |= kMasksChecked;
  return true;
}

bool PreparedDictionary::ReadRecords(std::size_t block) {
  if ((blockState_[block] & kRecordsRead) != 0) return true;
  const std::size_t first = block * kBlockMasks;
  const std::size_t n = std::min(kBlockMasks, groups_ - first);
  int error = 0;
  if (!file_.ReadAt(recordsAt_ + std::uint64_t{kRecord} * first, records_.get() + first * kRecord,
                    n * kRecord, error)) {
    return false;
  }
  blockState_[block] |= kRecordsRead;
  return true;
}

std::int64_t PreparedDictionary::GroupOf(std::uint32_t mask) {
  if (groups_ == 0) return -2;
  // The last block whose first mask is not above the mask, then within it.
  std::size_t lo = 0;
  std::size_t hi = blockState_.size();
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (FirstMask(mid) <= mask) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  if (!CheckBlock(lo)) return -1;
  const std::uint32_t* begin = masks_.get() + lo * kBlockMasks;
  const std::uint32_t* finish = masks_.get() + std::min(groups_, (lo + 1) * kBlockMasks);
  const std::uint32_t* found = std::lower_bound(begin, finish, mask);
  if (found == finish || *found != mask) return -2;
  return found - masks_.get();
}

bool PreparedDictionary::ReadGroups(const std::vector<std::size_t>& groups, GroupBytes& bytes,
                                    std::vector<ReadGroup>& read) {
  read.clear();
  read.reserve(groups.size());
  // Where each group lies, from its record; a valid file's groups do not
  // overlap, so together they are never more than the data.
  std::uint64_t total = 0;
  for (const std::size_t g : groups) {
    if (!ReadRecords(g / kBlockMasks)) return false;
    const unsigned char* at = records_.get() + g * kRecord;
    const Record r{Load<std::uint64_t>(at), Load<std::uint32_t>(at + 8), Load<std::uint32_t>(at + 12),
                   Load<std::uint64_t>(at + 16)};
    const std::uint64_t groupBytes = std::uint64_t{5} * r.Count + r.Bytes;
    total += groupBytes;
    if (r.Count == 0 || r.Offset % 4 != 0 || r.Offset > dataBytes_ || groupBytes > dataBytes_ - r.Offset ||
        total > dataBytes_) {
      return false;
    }
    read.push_back({g, 0, r});
  }
  // Runs of groups in the order of their places, each read at once into the
  // buffer, the gaps between its groups with it; the buffer is taken once, at
  // its full size, and not zeroed (every byte of it is read).
  std::vector<std::size_t> order(read.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&read](std::size_t a, std::size_t b) { return read[a].Where.Offset < read[b].Where.Offset; });
  struct Run {
    std::uint64_t Begin, End;
    std::size_t Base;
  };
  std::vector<Run> runs;
  std::size_t size = 0;
  for (std::size_t i = 0; i < order.size();) {
    const std::uint64_t begin = read[order[i]].Where.Offset;
    std::uint64_t end = begin;
    std::size_t j = i;
    for (; j < order.size(); ++j) {
      const Record& r = read[order[j]].Where;
      if (r.Offset > end + kJoinedGap) break;
      end = std::max(end, r.Offset + std::uint64_t{5} * r.Count + r.Bytes);
    }
    // Overlapping groups (a damaged file) could make the runs longer than the data.
    if (size + (end - begin) > dataBytes_) return false;
    runs.push_back({begin, end, size});
    for (; i < j; ++i)
      read[order[i]].At = size + static_cast<std::size_t>(read[order[i]].Where.Offset - begin);
    size += static_cast<std::size_t>(end - begin);
  }
  bytes = std::make_unique_for_overwrite<unsigned char[]>(size);
  int error = 0;
  for (const Run& run : runs) {
    if (!file_.ReadAt(dataAt_ + run.Begin, bytes.get() + run.Base,
                      static_cast<std::size_t>(run.End - run.Begin), error))
      return false;
  }
  for (const ReadGroup& g : read) {
    if (GroupChecksum(bytes.get() + g.At, masks_[g.Group], g.Where.Count, g.Where.Bytes) != g.Where.Checksum)
      return false;
  }
  return true;
}

bool PreparedDictionary::AddWords(const ReadGroup& group, const GroupBytes& bytes, LetterPool* pool,
                                  std::int64_t minLength, std::int64_t maxLength,
                                  std::vector<PreparedWord>& out) const {
  const Record& r = group.Where;
  const unsigned char* data = bytes.get() + group.At;
  const unsigned char* lengths = data + std::size_t{4} * r.Count;
  const char* word = reinterpret_cast<const char*>(lengths + r.Count);
  const char* const end = word + r.Bytes;
  for (std::uint32_t i = 0; i < r.Count; ++i) {
    const std::uint32_t length = lengths[i];
    const auto position = Load<std::uint32_t>(data + std::size_t{4} * i);
    if (length == 0 || length > kMaxWordLength || length > end - word ||
        position >= static_cast<std::uint32_t>(count_)) {
      return false;
    }
    if (pool == nullptr ||
        (length >= minLength && length <= maxLength && pool->Fits(std::string_view(word, length)))) {
      out.push_back({position, length, word});
    }
    word += length;
  }
  return word == end;
}

bool PreparedDictionary::Select(LetterPool& pool, std::int64_t minLength, std::int64_t maxLength,
                                std::vector<PreparedWord>& out, GroupBytes& bytes) {
  if (groups_ == 0 || minLength > maxLength) return true;
  const std::uint32_t mask = pool.Mask();
  const std::size_t blocks = blockState_.size();
  std::vector<std::size_t> chosen;
  if (std::popcount(mask) <= kMostLookedUpBits) {
    // Each submask of the source's, ascending, looked up in the index: the
    // block it would lie in (the last whose first mask is not above it), then
    // within that block.
    std::size_t block = 0;
    for (std::uint32_t sub = mask & (0 - mask); sub != 0; sub = (sub - mask) & mask) {
      while (block + 1 < blocks && FirstMask(block + 1) <= sub) ++block;
      if (FirstMask(block) > sub) continue;
      if (!CheckBlock(block)) return false;
      const std::uint32_t* begin = masks_.get() + block * kBlockMasks;
      const std::uint32_t* finish = masks_.get() + std::min(groups_, (block + 1) * kBlockMasks);
      const std::uint32_t* found = std::lower_bound(begin, finish, sub);
      if (found != finish && *found == sub) chosen.push_back(static_cast<std::size_t>(found - masks_.get()));
    }
  } else {
    // Every submask is at most the mask itself: the index is read up to it.
    const std::uint32_t outside = ~mask;
    for (std::size_t block = 0; block < blocks && FirstMask(block) <= mask; ++block) {
      if (!CheckBlock(block)) return false;
      const std::size_t finish = std::min(groups_, (block + 1) * kBlockMasks);
      for (std::size_t g = block * kBlockMasks; g < finish; ++g) {
        if ((masks_[g] & outside) == 0) chosen.push_back(g);
      }
    }
  }
  std::vector<ReadGroup> read;
  if (!ReadGroups(chosen, bytes, read)) return false;
  for (const ReadGroup& g : read) {
    if (!AddWords(g, bytes, &pool, minLength, maxLength, out)) return false;
  }
  return true;
}

std::optional<std::vector<char>> PreparedDictionary::ContainsEach(
    const std::vector<std::string_view>& words) {
  std::vector<char> in(words.size(), 0);
  // The words' groups, each once.
  std::vector<std::int64_t> groupOf(words.size());
  std::vector<std::size_t> groups;
  for (std::size_t i = 0; i < words.size(); ++i) {
    groupOf[i] = GroupOf(LetterMask(words[i]));
    if (groupOf[i] == -1) return std::nullopt;
    if (groupOf[i] >= 0) groups.push_back(static_cast<std::size_t>(groupOf[i]));
  }
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  GroupBytes bytes;
  std::vector<ReadGroup> read;
  if (!ReadGroups(groups, bytes, read)) return std::nullopt;
  // Each group's words, one after another, to look the words up in.
  std::vector<PreparedWord> all;
  std::vector<std::size_t> starts(read.size() + 1, 0);
  for (std::size_t k = 0; k < read.size(); ++k) {
    if (!AddWords(read[k], bytes, nullptr, 0, 0, all)) return std::nullopt;
    starts[k + 1] = all.size();
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (groupOf[i] < 0) continue;
    const auto k = static_cast<std::size_t>(
        std::lower_bound(groups.begin(), groups.end(), static_cast<std::size_t>(groupOf[i])) -
        groups.begin());
    for (std::size_t w = starts[k]; w < starts[k + 1]; ++w) {
      if (std::string_view(all[w].Bytes, all[w].Length) == words[i]) {
        in[i] = 1;
        break;
      }
    }
  }
  return in;
}

bool PreparedDictionary::Unpack(WordStore& words) {
  std::vector<std::size_t> groups(groups_);
  for (std::size_t block = 0; block < blockState_.size(); ++block) {
    if (!CheckBlock(block)) return false;
  }
  for (std::size_t g = 0; g < groups_; ++g) groups[g] = g;
  GroupBytes bytes;
  std::vector<ReadGroup> read;
  if (!ReadGroups(groups, bytes, read)) return false;
  std::vector<PreparedWord> all;
  all.reserve(static_cast<std::size_t>(count_));
  for (const ReadGroup& g : read) {
    if (!AddWords(g, bytes, nullptr, 0, 0, all)) return false;
  }
  if (all.size() != static_cast<std::size_t>(count_)) return false;
  std::sort(all.begin(), all.end(),
            [](const PreparedWord& a, const PreparedWord& b) { return a.Position < b.Position; });
  std::size_t total = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].Position != i) return false;  // each place once
    total += all[i].Length;
  }
  words.Reserve(total, all.size());
  for (const PreparedWord& w : all) words.Append(std::string_view(w.Bytes, w.Length));
  return true;
}

bool MakeCacheFolder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return !error && fs::is_directory(folder, error);
}

void SavePrepared(const std::string& folder, const DictionaryKey& key, const WordStore& words,
                  const TextReading& reading) {
  try {
    const auto count = static_cast<std::size_t>(words.Count());
    // The words by mask, each group in dictionary order.
    std::vector<std::uint64_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
      order[i] = std::uint64_t{LetterMask(words.At(static_cast<std::int32_t>(i)))} << 32 | i;
    SortByMask(order);
    // Each word's group, the groups in the order of their masks.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint32_t> groupCounts;
    std::vector<std::uint32_t> groupOf(count);
    for (const std::uint64_t entry : order) {
      const auto mask = static_cast<std::uint32_t>(entry >> 32);
      if (masks.empty() || masks.back() != mask) {
        masks.push_back(mask);
        groupCounts.push_back(0);
      }
      groupOf[entry & 0xFFFFFFFF] = static_cast<std::uint32_t>(masks.size() - 1);
      ++groupCounts.back();
    }
    order = {};
    const std::size_t groups = masks.size();
    // The words are read in dictionary order from here on, each written to
    // its group's next place.
    std::vector<std::uint32_t> groupBytes(groups, 0);
    for (std::size_t i = 0; i < count; ++i)
      groupBytes[groupOf[i]] += static_cast<std::uint32_t>(words.At(static_cast<std::int32_t>(i)).size());
    std::vector<std::uint64_t> offsets(groups);
    std::uint64_t dataBytes = 0;
    for (std::size_t g = 0; g < groups; ++g) {
      offsets[g] = dataBytes;
      dataBytes += Padded(std::uint64_t{5} * groupCounts[g] + groupBytes[g], 4);
    }

    Header header;
    header.SourceSize = key.Size;
    header.SourceModified = key.Modified;
    header.SourceHash = key.ContentHash;
    header.PathLength = key.Path.size();
    header.WordCount = count;
    header.GroupCount = groups;
    header.Flags = (reading.Utf8 ? kUtf8 : 0) | (reading.LfLineEnds ? kLfLineEnds : 0);
    header.SkippedWords = reading.SkippedWords;
    header.DataBytes = Padded(dataBytes);
    Parts parts;
    parts.Blocks = (groups + kBlockMasks - 1) / kBlockMasks;
    parts.Directory = sizeof(Header) + Padded(key.Path.size());
    parts.Masks = parts.Directory + parts.Blocks * kDirectoryEntry;
    parts.Records = parts.Masks + Padded(groups * 4);
    parts.Data = parts.Records + groups * kRecord;
    std::vector<unsigned char> file(
        static_cast<std::size_t>(parts.Data + header.DataBytes));  // zeros: padding

    std::memcpy(file.data() + sizeof(Header), key.Path.data(), key.Path.size());
    if (groups > 0) std::memcpy(file.data() + parts.Masks, masks.data(), groups * 4);
    unsigned char* const data = file.data() + parts.Data;
    std::vector<std::uint32_t> filled(groups, 0);
    std::vector<std::uint64_t> byteAt(groups);
    for (std::size_t g = 0; g < groups; ++g) byteAt[g] = offsets[g] + std::uint64_t{5} * groupCounts[g];
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view word = words.At(static_cast<std::int32_t>(i));
      const std::uint32_t g = groupOf[i];
      const std::uint32_t k = filled[g]++;
      const auto position = static_cast<std::uint32_t>(i);
      unsigned char* group = data + offsets[g];
      std::memcpy(group + std::size_t{4} * k, &position, 4);
      group[std::size_t{4} * groupCounts[g] + k] = static_cast<unsigned char>(word.size());
      std::memcpy(data + byteAt[g], word.data(), word.size());
      byteAt[g] += word.size();
    }
    struct Record {
      std::uint64_t Offset;
      std::uint32_t Count;
      std::uint32_t Bytes;
      std::uint64_t Checksum;
    };
    for (std::size_t g = 0; g < groups; ++g) {
      const Record r{offsets[g], groupCounts[g], groupBytes[g],
                     GroupChecksum(data + offsets[g], masks[g], groupCounts[g], groupBytes[g])};
      unsigned char* record = file.data() + parts.Records + g * kRecord;
      std::memcpy(record, &r.Offset, 8);
      std::memcpy(record + 8, &r.Count, 4);
      std::memcpy(record + 12, &r.Bytes, 4);
      std::memcpy(record + 16, &r.Checksum, 8);
    }
    for (std::size_t b = 0; b < parts.Blocks; ++b) {
      const std::size_t first = b * kBlockMasks;
      const std::size_t n = std::min(kBlockMasks, groups - first);
      unsigned char* entry = file.data() + parts.Directory + b * kDirectoryEntry;
      const std::uint64_t sum = Checksum(reinterpret_cast<const unsigned char*>(masks.data() + first), n * 4);
      std::memcpy(entry, &masks[first], 4);
      std::memcpy(entry + 8, &sum, 8);
    }
    header.FileSize = file.size();
    std::memcpy(file.data(), &header, sizeof header);
    header.Checksum = HeaderChecksum(header, file.data(), parts);
    std::memcpy(file.data(), &header, sizeof header);

    cache_file::Replace(CacheFile(folder, key.Path), file.data(), file.size());
  } catch (const std::exception&) {
    // Out of memory or the like: no prepared form this time.
  }
}

}  // namespace kl
