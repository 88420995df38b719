#pragma once

// The values the reading rules read (json_read.h): a node of a reply parsed by simdjson
// (Document), or a nlohmann value, which converts to a Value by itself. This is the walk
// over simdjson's tape and the look-up of keys; what a key must hold is the rules' business.

#include <QByteArray>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace JsonRead {

using Json = nlohmann::json;

class Document;

namespace detail {

// What the reading of one Document learns as it goes (json_scratch.h).
struct ReadScratch;

// Up to eight bytes as one little-endian word: the same at compile time and at run time.
constexpr std::uint64_t word(const char *p, std::size_t n) noexcept
{
    if (std::is_constant_evaluated() || n < 8 || std::endian::native != std::endian::little) {
        std::uint64_t w = 0;
        for (std::size_t i = 0; i < n && i < 8; ++i)
            w |= std::uint64_t(std::uint8_t(p[i])) << (8 * i);
        return w;
    }
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// A key's hash, from its length and its first and last eight bytes: cheap for the keys of a
// record, which are short, and good enough to tell them apart in a table.
constexpr std::uint32_t keyHash(const char *p, std::size_t n) noexcept
{
    const std::uint64_t head = word(p, n < 8 ? n : 8);
    const std::uint64_t tail = n > 8 ? word(p + n - 8, 8) : 0;
    std::uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ (n * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return std::uint32_t(h >> 32);
}

} // namespace detail

// A key that a reader asks for. Readers name their keys with literals, whose length and hash
// the compiler works out; a key held in a variable works them out when it is used.
class Key
{
public:
    template<std::size_t N>
    consteval Key(const char (&name)[N]) noexcept // NOLINT: converts on purpose
        : _name(name)
        , _size(std::uint32_t(lengthOf(name)) | literalBit)
        , _hash(detail::keyHash(name, lengthOf(name)))
    {
    }
    template<class P>
        requires std::is_same_v<P, const char *> || std::is_same_v<P, char *>
    Key(P name) noexcept // NOLINT: converts on purpose
        : _name(name)
        , _size(std::uint32_t(std::strlen(name)) & ~literalBit)
        , _hash(detail::keyHash(name, size()))
    {
    }

    const char *name() const noexcept { return _name; }
    std::uint32_t size() const noexcept { return _size & ~literalBit; }
    std::uint32_t hash() const noexcept { return _hash; }
    // A literal's text never changes, so the place of its text names it: the same place, the
    // same key. A key held in a variable may be a buffer written over between questions.
    bool literal() const noexcept { return _size & literalBit; }

private:
    static constexpr std::uint32_t literalBit = std::uint32_t(1) << 31;
    template<std::size_t N>
    static consteval std::size_t lengthOf(const char (&name)[N])
    {
        std::size_t n = 0;
        while (n < N && name[n])
            ++n;
        return n;
    }
    const char *_name;
    std::uint32_t _size;
    std::uint32_t _hash;
};

namespace detail {

// The keys of the objects of one shape: the same keys in the same order, as the records of a
// list have them. The records of a list are asked the same questions in the same order, so a
// shape keeps the answer to each question in turn: the next record of the shape gets it with
// one comparison, whatever the order of its keys and whether the key is there or not.
struct Shape
{
    static constexpr std::uint32_t absent = ~std::uint32_t(0);
    struct Answer
    {
        const char *name; // the text of the literal Key asked; none for any other key
        std::uint32_t index; // the key's place among the keys, or absent
    };
    std::vector<std::string_view> keys; // in the Document's texts
    // Each key as the Document's text buffer holds it (its 32-bit length, then its bytes), in
    // words, so that an object's key is checked against it at a stroke.
    struct Text
    {
        std::uint64_t head[2]; // the length and the first 12 bytes
        std::uint64_t mask[2];
        std::uint64_t tail; // the last 8 bytes
    };
    std::vector<Text> texts;
    std::vector<std::uint64_t> table; // a key's hash above, its place + 1 below; 0 is empty
    std::uint32_t mask = 0;
    // By question; a reader that asks more than this many of one object gets the rest from the
    // table. They stay where they are for the shape's life: an object under reading points to
    // them. An answer not given yet has no name.
    static constexpr std::uint32_t maxAnswers = 256;
    std::unique_ptr<Answer[]> answers;
};

// An object under reading: its shape, where each key lies, how many questions it was asked.
struct ObjectKeys
{
    std::uint32_t at = 0; // the object's word; 0: none yet
    std::uint32_t asked = 0;
    Shape *shape = nullptr;
    const Shape::Answer *answers = nullptr; // the shape's
    std::vector<std::uint32_t> words; // the key word of each of the shape's keys
    Shape own; // its shape, when the Document keeps no more shapes
};

} // namespace detail

// One JSON value to read. Cheap to copy; it points into the Document or the nlohmann value
// it came from, which must outlive it. Copies may go to other threads; one Value object is
// read by one thread at a time (it remembers where its keys were found).
class Value
{
public:
    enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Real, Text, Array, Object };

    Value(const Json &json) noexcept : _json(&json) {} // NOLINT: converts on purpose
    // A copy starts afresh: what the original remembers belongs to its thread.
    Value(const Value &o) noexcept : _json(o._json), _tape(o._tape), _at(o._at) {}
    Value &operator=(const Value &o) noexcept
    {
        _json = o._json;
        _tape = o._tape;
        _at = o._at;
        _keys = nullptr;
        return *this;
    }

    inline Kind kind() const noexcept;
    bool isNull() const noexcept { return kind() == Kind::Null; }
    bool isObject() const noexcept { return _json ? _json->is_object() : tapeByte() == '{'; }
    bool isArray() const noexcept { return _json ? _json->is_array() : tapeByte() == '['; }
    bool isText() const noexcept { return _json ? _json->is_string() : tapeByte() == '"'; }
    bool isNumber() const noexcept
    {
        const Kind k = kind();
        return k == Kind::Int || k == Kind::UInt || k == Kind::Real;
    }

    // The scalar itself; the kind must be the one asked for.
    bool boolean() const noexcept { return _json ? _json->get<bool>() : tapeByte() == 't'; }
    qint64 int64() const noexcept { return _json ? _json->get<qint64>() : qint64(word(_at + 1)); }
    std::uint64_t uint64() const noexcept { return _json ? _json->get<std::uint64_t>() : word(_at + 1); }
    double number() const noexcept; // any number kind, as a real
    std::string_view text() const noexcept
    {
        if (_json)
            return _json->get_ref<const std::string &>();
        const std::uint8_t *p = _tape->strings + (word(_at) & ((std::uint64_t(1) << 56) - 1));
        std::uint32_t size;
        std::memcpy(&size, p, sizeof size);
        return {reinterpret_cast<const char *>(p + sizeof size), size};
    }

    // An object's key: absent gives none (a present null gives a null Value). A key written
    // twice in one object reads as its last value, as nlohmann keeps it.
    inline std::optional<Value> find(Key key) const;
    // The same into out; false when absent.
    inline bool find(Key key, Value &out) const;

    // A list's elements, in order.
    class Iterator;
    Iterator begin() const noexcept;
    Iterator end() const noexcept;
    std::size_t size() const noexcept;

    // The nlohmann value behind this one, if it is one.
    const Json *json() const noexcept { return _json; }
    // What the reading of this value's Document has learnt so far, for the thread that parsed
    // it; none on any other thread, and for a nlohmann value.
    detail::ReadScratch *scratch() const noexcept;

private:
    friend class Document;
    friend class Iterator;
    struct Tape
    {
        const std::uint64_t *words = nullptr;
        const std::uint8_t *strings = nullptr;
        std::thread::id reader; // the thread that parsed it, which has the scratch
        mutable std::unique_ptr<detail::ReadScratch> scratch;
        Tape();
        ~Tape();
    };
    Value(const Tape *tape, std::uint32_t at) noexcept : _tape(tape), _at(at) {}
    std::uint64_t word(std::uint32_t i) const noexcept { return _tape->words[i]; }
    // A tape word's top byte gives its kind.
    std::uint8_t tapeByte() const noexcept { return std::uint8_t(word(_at) >> 56); }
    Kind jsonKind() const noexcept;
    std::uint32_t after(std::uint32_t i) const noexcept;
    // A question that the shape's answers do not give.
    bool findAsked(Key key, Value &out) const;
    // The index of the value under key, 0 when absent (0 is the document's root word).
    std::uint32_t scanTape(Key key) const noexcept;
    detail::ObjectKeys *objectKeys() const; // none without a scratch

    const Json *_json = nullptr;
    const Tape *_tape = nullptr;
    std::uint32_t _at = 0;
    // Objects: the scratch's keys of this object, when last asked on this thread.
    mutable detail::ObjectKeys *_keys = nullptr;
};

namespace detail {

// The kind of a tape word, by its top byte.
struct TapeKinds
{
    Value::Kind kinds[256] = {};
    constexpr TapeKinds()
    {
        kinds[std::uint8_t('t')] = kinds[std::uint8_t('f')] = Value::Kind::Bool;
        kinds[std::uint8_t('l')] = Value::Kind::Int;
        kinds[std::uint8_t('u')] = Value::Kind::UInt;
        kinds[std::uint8_t('d')] = Value::Kind::Real;
        kinds[std::uint8_t('"')] = Value::Kind::Text;
        kinds[std::uint8_t('[')] = Value::Kind::Array;
        kinds[std::uint8_t('{')] = Value::Kind::Object;
    }
};
inline constexpr TapeKinds tapeKinds;

} // namespace detail

inline Value::Kind Value::kind() const noexcept { return _json ? jsonKind() : detail::tapeKinds.kinds[tapeByte()]; }

inline bool Value::find(Key key, Value &out) const
{
    // The question that this object's shape was asked in this turn before.
    if (detail::ObjectKeys *keys = _keys; keys && keys->at == _at && key.literal()) {
        const std::uint32_t q = keys->asked;
        if (q < detail::Shape::maxAnswers && keys->answers[q].name == key.name()) {
            keys->asked = q + 1;
            const std::uint32_t index = keys->answers[q].index;
            if (index == detail::Shape::absent)
                return false;
            out = Value(_tape, keys->words[index] + 1);
            return true;
        }
    }
    return findAsked(key, out);
}

inline std::optional<Value> Value::find(Key key) const
{
    Value out = *this;
    if (find(key, out))
        return out;
    return std::nullopt;
}

class Value::Iterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;

    Value operator*() const noexcept { return _json ? Value(*_json) : Value(_tape, _at); }
    Iterator &operator++() noexcept
    {
        if (_json)
            ++_json;
        else
            _at = Value(_tape, _at).after(_at);
        return *this;
    }
    bool operator==(const Iterator &o) const noexcept { return _json == o._json && _at == o._at; }
    bool operator!=(const Iterator &o) const noexcept { return !(*this == o); }

private:
    friend class Value;
    const Json *_json = nullptr; // nlohmann lists: the element (their elements lie in a row)
    const Tape *_tape = nullptr;
    std::uint32_t _at = 0;
};

// Nests deeper than this are refused, by both parsers.
constexpr int maxDepth = 512;

// A reply parsed by simdjson: it owns what its Values point into.
class Document
{
public:
    // Parses UTF-8 JSON text (a leading byte order mark is skipped). None when simdjson
    // refuses it: not JSON, invalid UTF-8, nested deeper than the reading rules allow, or a
    // number out of its range. The nlohmann reading (parse) gives the failure text then.
    static std::optional<Document> tryParse(const char *data, std::size_t size);
    static std::optional<Document> tryParse(const QByteArray &utf8) { return tryParse(utf8.constData(), std::size_t(utf8.size())); }

    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    ~Document();

    Value root() const noexcept { return Value(_tape.get(), 1); }

private:
    struct Parsed;
    explicit Document(std::unique_ptr<Parsed> parsed);
    std::unique_ptr<Parsed> _parsed;
    std::unique_ptr<Value::Tape> _tape;
};

} // namespace JsonRead
