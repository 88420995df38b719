#include "models/json_value.h"

#include "models/json_scratch.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <simdjson.h>
#include <vector>

namespace JsonRead {

// ---------------------------------------------------------------------------------------
// Values. A simdjson document is a tape of 64-bit words: the top byte gives the kind, the
// rest a payload (for a list or an object, the index just past its end word; for a text,
// its place in the text buffer, a 32-bit length and the bytes). Integers and reals take
// the word that follows.

namespace {

constexpr std::uint64_t payloadMask = (std::uint64_t(1) << 56) - 1;

inline char tapeKind(std::uint64_t word) { return char(word >> 56); }

// The index just past the value at i.
inline std::uint32_t tapeAfter(const std::uint64_t *words, std::uint32_t i)
{
    const std::uint64_t w = words[i];
    switch (tapeKind(w)) {
    case '{':
    case '[': return std::uint32_t(w);
    case 'l':
    case 'u':
    case 'd': return i + 2;
    default: return i + 1;
    }
}

inline std::string_view tapeText(const std::uint64_t *words, const std::uint8_t *strings, std::uint32_t i)
{
    const std::uint8_t *p = strings + (words[i] & payloadMask);
    std::uint32_t size;
    std::memcpy(&size, p, sizeof size);
    return {reinterpret_cast<const char *>(p + sizeof size), size};
}

} // namespace

Value::Kind Value::jsonKind() const noexcept
{
    switch (_json->type()) {
    case Json::value_t::boolean: return Kind::Bool;
    case Json::value_t::number_integer: return Kind::Int;
    case Json::value_t::number_unsigned: return Kind::UInt;
    case Json::value_t::number_float: return Kind::Real;
    case Json::value_t::string: return Kind::Text;
    case Json::value_t::array: return Kind::Array;
    case Json::value_t::object: return Kind::Object;
    default: return Kind::Null;
    }
}

double Value::number() const noexcept
{
    if (_json)
        return _json->get<double>();
    const std::uint64_t bits = word(_at + 1);
    switch (tapeKind(word(_at))) {
    case 'l': return double(qint64(bits));
    case 'u': return double(bits);
    default: {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    }
}

Value::Tape::Tape() = default;
Value::Tape::~Tape() = default;

detail::ReadScratch *Value::scratch() const noexcept
{
    if (!_tape || _tape->reader != std::this_thread::get_id())
        return nullptr;
    if (!_tape->scratch)
        _tape->scratch.reset(new (std::nothrow) detail::ReadScratch);
    return _tape->scratch.get();
}

std::uint32_t Value::after(std::uint32_t i) const noexcept { return tapeAfter(_tape->words, i); }

std::size_t Value::size() const noexcept
{
    if (_json)
        return _json->size();
    const std::uint64_t w = word(_at);
    const char k = tapeKind(w);
    if (k != '[' && k != '{')
        return 1;
    const std::size_t count = (w >> 32) & 0xFFFFFF;
    if (count < 0xFFFFFF)
        return count;
    std::size_t n = 0; // the count saturates: walk the elements
    for (std::uint32_t i = _at + 1, e = std::uint32_t(w) - 1; i < e; i = after(k == '{' ? i + 1 : i))
        ++n;
    return n;
}

Value::Iterator Value::begin() const noexcept
{
    Iterator it;
    if (_json) {
        if (_json->is_array())
            it._json = _json->get_ref<const Json::array_t &>().data();
        return it;
    }
    it._tape = _tape;
    if (tapeKind(word(_at)) == '[')
        it._at = _at + 1;
    return it;
}

Value::Iterator Value::end() const noexcept
{
    Iterator it;
    if (_json) {
        if (_json->is_array()) {
            const auto &list = _json->get_ref<const Json::array_t &>();
            it._json = list.data() + list.size();
        }
        return it;
    }
    it._tape = _tape;
    if (tapeKind(word(_at)) == '[')
        it._at = std::uint32_t(word(_at)) - 1;
    return it;
}

// ---------------------------------------------------------------------------------------
// Keys. A reader asks an object for every key it knows, and most records have only some of
// them, in an order of the server's choosing. The records of a list share their keys, though:
// each object asked is checked in one pass against the shapes met before (its keys, in
// order), and answers from its shape (json_value.h); a new shape gets a hash table of its
// keys, so that a question that the shape was not asked before in its turn costs a probe or
// two, whether the key is there or not and whatever the order. The objects under reading are
// kept in the Document's scratch, a few at a time: enough for a record and the records nested
// in it.

namespace {

using detail::ObjectKeys;
using detail::Shape;

inline bool sameBytes(const char *a, const char *b, std::size_t n)
{
    if (n >= 8 && n <= 16) {
        std::uint64_t a0, b0, a1, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&a1, a + n - 8, 8);
        std::memcpy(&b1, b + n - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    return std::memcmp(a, b, n) == 0;
}

inline bool sameKey(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size());
}

inline bool keyIs(const std::uint64_t *words, const std::uint8_t *strings, std::uint32_t k, std::string_view key)
{
    return sameKey(tapeText(words, strings, k), key);
}

// simdjson pads its text buffer: where any of its texts starts (at its length), at least
// sixteen bytes can be read.
Shape::Text textOf(std::string_view key)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(key.data()) - sizeof(std::uint32_t);
    Shape::Text t;
    std::memcpy(t.head, p, sizeof t.head);
    const std::size_t bytes = sizeof(std::uint32_t) + std::min<std::size_t>(key.size(), 12);
    const auto low = [](std::size_t n) { return n >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * n)) - 1; };
    t.mask[0] = low(bytes);
    t.mask[1] = bytes > 8 ? low(bytes - 8) : 0;
    t.head[0] &= t.mask[0];
    t.head[1] &= t.mask[1];
    t.tail = 0;
    if (key.size() > 12)
        std::memcpy(&t.tail, key.data() + key.size() - 8, 8);
    return t;
}

// Whether the text at p (its length, then its bytes) is key, whose words are t.
inline bool isKeyAt(const std::uint8_t *p, std::string_view key, const Shape::Text &t)
{
    if constexpr (std::endian::native != std::endian::little) {
        std::uint32_t size;
        std::memcpy(&size, p, sizeof size);
        return sameKey({reinterpret_cast<const char *>(p + sizeof size), size}, key);
    }
    std::uint64_t w[2];
    std::memcpy(w, p, sizeof w);
    if ((((w[0] ^ t.head[0]) & t.mask[0]) | ((w[1] ^ t.head[1]) & t.mask[1])) != 0)
        return false; // the lengths are the same from here on
    const std::size_t n = key.size();
    if (n <= 12)
        return true;
    const std::uint8_t *bytes = p + sizeof(std::uint32_t);
    if (n <= 20) {
        std::uint64_t tail;
        std::memcpy(&tail, bytes + n - 8, 8);
        return tail == t.tail;
    }
    return std::memcmp(bytes + 12, key.data() + 12, n - 12) == 0;
}

// The object's keys as a shape of their own, and where they lie.
void takeShape(Shape &shape, ObjectKeys &object, const std::uint64_t *words, const std::uint8_t *strings,
               std::uint32_t at)
{
    shape.keys.clear();
    shape.texts.clear();
    if (!shape.answers)
        shape.answers = std::make_unique<Shape::Answer[]>(Shape::maxAnswers);
    std::fill_n(shape.answers.get(), Shape::maxAnswers, Shape::Answer{nullptr, Shape::absent});
    object.words.clear();
    const std::uint32_t last = std::uint32_t(words[at]) - 1; // the end word
    for (std::uint32_t k = at + 1; k < last; k = tapeAfter(words, k + 1)) {
        shape.keys.push_back(tapeText(words, strings, k));
        shape.texts.push_back(textOf(shape.keys.back()));
        object.words.push_back(k);
    }
    std::size_t size = 16;
    while (size < 2 * shape.keys.size())
        size *= 2;
    shape.table.assign(size, 0);
    shape.mask = std::uint32_t(size - 1);
    std::uint64_t *entries = shape.table.data();
    for (std::uint32_t index = 0; index < shape.keys.size(); ++index) {
        const std::string_view name = shape.keys[index];
        const std::uint32_t hash = detail::keyHash(name.data(), name.size());
        const std::uint64_t entry = (std::uint64_t(hash) << 32) | (index + 1);
        for (std::uint32_t i = hash & shape.mask;; i = (i + 1) & shape.mask) {
            std::uint64_t &e = entries[i];
            if (!e) {
                e = entry;
                break;
            }
            // A key written twice: the later one stands.
            if (std::uint32_t(e >> 32) == hash && sameKey(shape.keys[std::uint32_t(e) - 1], name)) {
                e = entry;
                break;
            }
        }
    }
}

// Whether the object's keys are the shape's, in its order; if so, where they lie.
bool hasShape(const Shape &shape, ObjectKeys &object, const std::uint64_t *words, const std::uint8_t *strings,
              std::uint32_t at)
{
    const std::size_t n = shape.keys.size();
    object.words.resize(n);
    std::uint32_t *out = object.words.data();
    const std::string_view *keys = shape.keys.data();
    const Shape::Text *texts = shape.texts.data();
    const std::uint32_t last = std::uint32_t(words[at]) - 1;
    std::size_t i = 0;
    for (std::uint32_t k = at + 1; k < last; k = tapeAfter(words, k + 1), ++i) {
        if (i == n || !isKeyAt(strings + (words[k] & payloadMask), keys[i], texts[i]))
            return false;
        out[i] = k;
    }
    return i == n;
}

std::size_t keyCount(const std::uint64_t *words, std::uint32_t at)
{
    const std::size_t count = (words[at] >> 32) & 0xFFFFFF;
    if (count < 0xFFFFFF)
        return count;
    std::size_t n = 0; // the count saturates: count them
    for (std::uint32_t k = at + 1, last = std::uint32_t(words[at]) - 1; k < last; k = tapeAfter(words, k + 1))
        ++n;
    return n;
}

// The place of key among the shape's keys, or absent.
inline std::uint32_t placeOf(const Shape &shape, Key key)
{
    const std::uint32_t hash = key.hash();
    const std::string_view name(key.name(), key.size());
    const std::uint64_t *entries = shape.table.data();
    for (std::uint32_t i = hash & shape.mask;; i = (i + 1) & shape.mask) {
        const std::uint64_t e = entries[i];
        if (!e)
            return Shape::absent;
        if (std::uint32_t(e >> 32) == hash && sameKey(shape.keys[std::uint32_t(e) - 1], name))
            return std::uint32_t(e) - 1;
    }
}

} // namespace

// Without a scratch (another thread than the parser's): key by key, the last match standing.
std::uint32_t Value::scanTape(Key key) const noexcept
{
    const std::uint64_t *words = _tape->words;
    const std::string_view name(key.name(), key.size());
    const std::uint32_t last = std::uint32_t(words[_at]) - 1;
    std::uint32_t found = 0;
    for (std::uint32_t k = _at + 1; k < last; k = tapeAfter(words, k + 1))
        if (keyIs(words, _tape->strings, k, name))
            found = k + 1;
    return found;
}

detail::ObjectKeys *Value::objectKeys() const
{
    detail::ReadScratch *scratch = this->scratch();
    if (!scratch)
        return nullptr;
    for (ObjectKeys &o : scratch->objects)
        if (o.at == _at)
            return &o;
    ObjectKeys &o = scratch->objects[scratch->nextObject++ % detail::ReadScratch::keptObjects];
    const std::uint64_t *words = _tape->words;
    const std::uint8_t *strings = _tape->strings;
    o.at = 0; // until it is whole
    o.asked = 0;
    o.shape = nullptr;
    try {
        const std::size_t count = keyCount(words, _at);
        for (const std::unique_ptr<Shape> &shape : scratch->shapes)
            if (shape->keys.size() == count && hasShape(*shape, o, words, strings, _at)) {
                o.shape = shape.get();
                break;
            }
        if (!o.shape) {
            Shape *shape = &o.own;
            if (scratch->shapes.size() < detail::ReadScratch::keptShapes) {
                scratch->shapes.push_back(std::make_unique<Shape>());
                shape = scratch->shapes.back().get();
            }
            takeShape(*shape, o, words, strings, _at);
            o.shape = shape;
        }
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    o.answers = o.shape->answers.get();
    o.at = _at;
    return &o;
}

bool Value::findAsked(Key key, Value &out) const
{
    if (_json) {
        const auto it = _json->find(key.name());
        if (it == _json->end())
            return false;
        out = Value(*it);
        return true;
    }
    if (tapeKind(word(_at)) != '{')
        return false;
    if (!_keys || _keys->at != _at)
        _keys = objectKeys();
    ObjectKeys *keys = _keys;
    if (!keys) {
        const std::uint32_t at = scanTape(key);
        if (!at)
            return false;
        out = Value(_tape, at);
        return true;
    }
    Shape &shape = *keys->shape;
    const std::uint32_t index = placeOf(shape, key);
    // The answer in its turn, for the next object of the shape.
    const std::uint32_t q = keys->asked++;
    if (q < Shape::maxAnswers)
        shape.answers[q] = {key.literal() ? key.name() : nullptr, index};
    if (index == Shape::absent)
        return false;
    out = Value(_tape, keys->words[index] + 1);
    return true;
}

// ---------------------------------------------------------------------------------------
// Documents.

namespace {

// Above this size a reply gets a parser of its own, whose memory goes with it.
constexpr std::size_t keptParserBytes = 16 * 1024 * 1024;

// One parser, with its buffers and its document, is kept for the next reply: a fresh one
// costs more in fresh memory than the parse itself. A reply that finds it busy (a read
// under way on another thread) takes a parser of its own.
struct SharedParser
{
    std::atomic<bool> busy = false;
    simdjson::dom::parser parser;
    bool ready = false;
};

SharedParser &sharedParser()
{
    static SharedParser shared;
    return shared;
}

} // namespace

struct Document::Parsed
{
    bool shared = false; // holds the shared parser until destroyed
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::parser *parser = nullptr;

    Parsed() = default;
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;
    ~Parsed()
    {
        if (shared)
            sharedParser().busy.store(false, std::memory_order_release);
    }
};

Document::Document(std::unique_ptr<Parsed> parsed) : _parsed(std::move(parsed)), _tape(std::make_unique<Value::Tape>())
{
    _tape->words = _parsed->parser->doc.tape.get();
    _tape->strings = _parsed->parser->doc.string_buf.get();
    _tape->reader = std::this_thread::get_id();
}

Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

std::optional<Document> Document::tryParse(const char *data, std::size_t size)
{
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    auto parsed = std::make_unique<Parsed>();
    auto &shared = sharedParser();
    if (size <= keptParserBytes && !shared.busy.exchange(true, std::memory_order_acquire))
        parsed->shared = true;
    if (parsed->shared) {
        if (!shared.ready) {
            if (shared.parser.allocate(std::max<std::size_t>(size, 1 << 16), maxDepth) != simdjson::SUCCESS)
                return std::nullopt;
            shared.ready = true;
        }
        parsed->parser = &shared.parser;
    } else {
        parsed->own = std::make_unique<simdjson::dom::parser>();
        if (parsed->own->allocate(std::max<std::size_t>(size, 1 << 16), maxDepth) != simdjson::SUCCESS)
            return std::nullopt;
        parsed->parser = parsed->own.get();
    }
    if (parsed->parser->parse(data, size, true).error())
        return std::nullopt;
    return Document(std::move(parsed));
}

} // namespace JsonRead
