/*
 * Implements strings as a start and a length over a shared, counted byte buffer, with formatters
 * that write numbers and code points into such buffers. Appending leaves existing strings as they
 * were: prepare() lets the new string extend the buffer in place when its text ends where the
 * claimed bytes end, and otherwise copies the text to a fresh buffer first. Formatters work in two
 * steps: width() says how many bytes to make room for, and write() must then fill exactly that
 * many.
 */
#include "support/string.h"

#include "support/encoding.h"
#include "support/exception.h"

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

namespace {

// A capacity of 0 gives no block at all, so bytes may be null; ::operator delete accepts that.
Byte* allocateBytes(int capacity) {
    if (capacity < 0)
        throw std::bad_array_new_length();
    return capacity == 0 ? nullptr : static_cast<Byte*>(::operator new(capacity));
}

} // namespace

// Formatters

void Hex::write(Byte* destination) const {
    if (prefix) {
        *destination++ = '0';
        *destination++ = 'x';
    }
    // Highest digit first: value 0x2F with digits 4 uses shifts 12, 8, 4 and 0 and writes 002F.
    // Too few digits drop the upper part of the value.
    for (int i = 0; i < digits; ++i) {
        // Digits beyond the value's eight are zeros.
        int shift = 4 * (digits - 1 - i);
        unsigned nibble = shift < 32 ? (value >> shift) & 15 : 0;
        *destination++ = static_cast<Byte>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
    }
}

namespace {

// The magnitude as unsigned, so that -2147483648 is written in full.
uint32_t magnitude(int value) {
    // Unsigned subtraction wraps, so -5 becomes 0 - 4294967291 = 5; negating the int itself would
    // overflow for the lowest value.
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

int digitCount(uint32_t m) {
    int count = 1;
    while (m >= 10) {
        m /= 10;
        ++count;
    }
    return count;
}

} // namespace

int Decimal::width() const {
    // The sign counts towards the minimum width: -7 with minimumWidth 4 is written -007, not
    // -0007.
    int natural = digitCount(magnitude(value)) + (value < 0 ? 1 : 0);
    return natural < minimumWidth ? minimumWidth : natural;
}

void Decimal::write(Byte* destination) const {
    uint32_t m = magnitude(value);
    int digits = digitCount(m);
    int total = width();
    if (value < 0)
        *destination++ = '-';
    for (int zeros = total - digits - (value < 0 ? 1 : 0); zeros > 0; --zeros)
        *destination++ = '0';
    // The remainders come lowest digit first, so they are stored from the last place back;
    // destination is already past the sign and the zeros.
    for (int i = digits - 1; i >= 0; --i) {
        destination[i] = static_cast<Byte>('0' + m % 10);
        m /= 10;
    }
}

int CodePoint::width() const {
    return utf8Width(codePoint);
}

void CodePoint::write(Byte* destination) const {
    writeUTF8(codePoint, destination);
}

// Buffers

template <class T>
void StringTemplate<T>::Buffer::Implementation::append(const Byte* source, int n) {
    // The bytes may be this buffer's own (a string appended to itself or to a part of itself).
    // Growing moves them to a new block and frees the old one, so find them again by offset.
    int claimed = end();
    // Stays -1 for a source outside this buffer. std::less orders unrelated pointers too, which
    // the built-in comparison does not promise. With abc claimed, appending its last two bytes
    // gives own = 1, and the copy goes from offset 1 to offset 3: abcbc.
    std::ptrdiff_t own = -1;
    if (n > 0 && claimed > 0 && std::less_equal<const Byte*>()(bytes, source) &&
        std::less<const Byte*>()(source, bytes + claimed))
        own = source - bytes;
    expand(n);
    if (n > 0)
        std::memmove(bytes + end() - n, own >= 0 ? bytes + own : source, n);
}

// The text is not copied, so it must outlive every string sharing this buffer. The const_cast only
// fits the base's pointer type; both growing methods below throw instead of writing.
template <class T>
StringTemplate<T>::LiteralImplementation::LiteralImplementation(const char* text)
    : Buffer::Implementation(reinterpret_cast<Byte*>(const_cast<char*>(text))) {}

// Strings over literals are copied before they grow, so these are never reached.
template <class T> void StringTemplate<T>::LiteralImplementation::expand(int) {
    throw Exception();
}

template <class T> void StringTemplate<T>::LiteralImplementation::append(const Byte*, int) {
    throw Exception();
}

// Nothing is claimed yet, even if the caller then fills the block through data(), as copy() and
// formatted() do. The first append to such a non-empty string therefore finds end() short of its
// length and moves to a new buffer.
template <class T>
StringTemplate<T>::OwningImplementation::OwningImplementation(int capacity)
    : Buffer::Implementation(allocateBytes(capacity)), allocated(capacity), claimed(0) {}

template <class T> StringTemplate<T>::OwningImplementation::~OwningImplementation() {
    ::operator delete(this->bytes);
}

template <class T> void StringTemplate<T>::OwningImplementation::expand(int n) {
    if (n > INT_MAX - claimed)
        throw std::bad_alloc();
    int need = claimed + n;
    if (need > allocated) {
        // Doubling keeps repeated appends linear; from an empty block, start at the need.
        int grown = allocated == 0 ? need : allocated;
        // With 10 allocated and 25 needed this goes 10, 20, 40. Above INT_MAX / 2 another doubling
        // would overflow, so the exact need is taken.
        while (grown < need)
            grown = grown > INT_MAX / 2 ? need : grown * 2;
        // The new block is obtained before anything changes, so if the allocation throws, the old
        // bytes and both counts still stand.
        Byte* block = allocateBytes(grown);
        if (claimed > 0)
            std::memcpy(block, this->bytes, claimed);
        ::operator delete(this->bytes);
        this->bytes = block;
        allocated = grown;
    }
    claimed = need;
}

// Construction

template <class T>
StringTemplate<T>::StringTemplate(const char* literal)
    : buffer_(new LiteralImplementation(literal)), start_(0),
      length_(static_cast<int>(std::strlen(literal))) {}

template <class T> StringTemplate<T>::StringTemplate(const WideChar* text) : StringTemplate() {
    int n = utf8Length(text);
    OwningImplementation* owning = new OwningImplementation(n);
    buffer_ = owning;
    writeUTF8(text, owning->data());
    length_ = n;
}

namespace {

template <class Formatter> String formatted(const Formatter& formatter) {
    int n = formatter.width();
    auto* owning = new String::OwningImplementation(n);
    // The String holds the new object before write() runs, so the object is released if writing
    // throws.
    String result{String::Buffer(owning), 0, n};
    formatter.write(owning->data());
    return result;
}

} // namespace

template <class T> StringTemplate<T>::StringTemplate(const Hex& hex) : StringTemplate() {
    *this = formatted(hex);
}

template <class T> StringTemplate<T>::StringTemplate(const Decimal& decimal) : StringTemplate() {
    *this = formatted(decimal);
}

template <class T>
StringTemplate<T>::StringTemplate(const CodePoint& codePoint) : StringTemplate() {
    *this = formatted(codePoint);
}

template <class T> StringTemplate<T>::StringTemplate(const std::string& text) : StringTemplate() {
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        throw std::bad_alloc();
    *this = copy(text.data(), static_cast<int>(text.size()));
}

template <class T> StringTemplate<T> StringTemplate<T>::copy(const void* bytes, int length) {
    if (length <= 0)
        return StringTemplate();
    auto* owning = new OwningImplementation(length);
    StringTemplate result(Buffer(owning), 0, length);
    std::memcpy(owning->data(), bytes, length);
    return result;
}

// Operations

template <class T> void StringTemplate<T>::prepare(int n) {
    // Equality means that nothing has been claimed past this text, so the caller may extend in
    // place. Say a is ab with end() 2: adding c to a extends the shared buffer to abc, and adding
    // d to a later finds end() 3 against a length of 2 and copies.
    if (buffer_.valid() && buffer_->end() == length_)
        return;
    if (n > INT_MAX - length_)
        throw std::bad_alloc();
    // Leaves room for the n bytes to come, so the append that follows need not move the block
    // again.
    Buffer grown(new OwningImplementation(length_ + n));
    grown->append(data(), length_);
    buffer_ = grown;
    start_ = 0;
}

template <class T>
StringTemplate<T> StringTemplate<T>::operator+(const StringTemplate& other) const {
    if (other.length_ == 0)
        return *this;
    StringTemplate result(*this);
    result.prepare(other.length_);
    result.buffer_->append(other.data(), other.length_);
    result.length_ += other.length_;
    return result;
}

template <class T>
template <class Formatter>
StringTemplate<T> StringTemplate<T>::appendFormatted(const Formatter& formatter) const {
    int n = formatter.width();
    StringTemplate result(*this);
    result.prepare(n);
    // prepare() may have kept a full buffer, so expand() is what guarantees the room. The write
    // position is taken after it because the block may have moved.
    result.buffer_->expand(n);
    // After expand the new bytes are the last n claimed ones, just past this string's text.
    formatter.write(result.buffer_->data() + result.start_ + result.length_);
    result.length_ += n;
    return result;
}

template <class T> StringTemplate<T> StringTemplate<T>::operator+(const Hex& hex) const {
    return appendFormatted(hex);
}

template <class T> StringTemplate<T> StringTemplate<T>::operator+(const Decimal& decimal) const {
    return appendFormatted(decimal);
}

template <class T>
StringTemplate<T> StringTemplate<T>::operator+(const CodePoint& codePoint) const {
    return appendFormatted(codePoint);
}

template <class T> StringTemplate<T> StringTemplate<T>::operator+(const char* literal) const {
    return *this + StringTemplate(literal);
}

template <class T> StringTemplate<T> StringTemplate<T>::subString(int start, int length) const {
    if (length == 0)
        return StringTemplate();
    // Shares the bytes: from a string with start_ 2, subString(3, 4) covers buffer bytes 5 to 8.
    // The caller must keep the range within this string.
    return StringTemplate(buffer_, start_ + start, length);
}

template <class T> bool StringTemplate<T>::operator==(const StringTemplate& other) const {
    return length_ == other.length_ &&
           (length_ == 0 || std::memcmp(data(), other.data(), length_) == 0);
}

template <class T> bool StringTemplate<T>::operator==(const char* literal) const {
    std::size_t n = std::strlen(literal);
    return n == static_cast<std::size_t>(length_) &&
           (length_ == 0 || std::memcmp(data(), literal, n) == 0);
}

template <class T> bool StringTemplate<T>::operator<(const StringTemplate& other) const {
    int common = length_ < other.length_ ? length_ : other.length_;
    // memcmp compares unsigned bytes, which for UTF-8 is code point order. On a tie the shorter
    // string comes first: ab before abc.
    int order = common == 0 ? 0 : std::memcmp(data(), other.data(), common);
    return order < 0 || (order == 0 && length_ < other.length_);
}

template <class T> std::string StringTemplate<T>::toStdString() const {
    return length_ == 0 ? std::string()
                        : std::string(reinterpret_cast<const char*>(data()), length_);
}

// The members are defined here and not in a header, so other translation units link to this
// instantiation.
template class StringTemplate<void>;

String operator+(const char* literal, const String& string) {
    std::size_t n = std::strlen(literal);
    if (n > static_cast<std::size_t>(INT_MAX - string.length()))
        throw std::bad_alloc();
    int total = static_cast<int>(n) + string.length();
    if (total == 0)
        return String();
    // Sized for both parts, so neither append reallocates. Both claim their bytes, so a later +
    // can go on in this buffer.
    String::Buffer buffer(new String::OwningImplementation(total));
    if (n > 0)
        buffer->append(reinterpret_cast<const Byte*>(literal), static_cast<int>(n));
    if (string.length() > 0)
        buffer->append(string.data(), string.length());
    return String(buffer, 0, total);
}

String format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf uses up the list it is given, so measuring works on a copy and leaves arguments
    // for the writing pass.
    va_list measuring;
    va_copy(measuring, arguments);
    int n = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // INT_MAX is refused because n + 1 below would overflow; 0 needs no buffer.
    if (n <= 0 || n == INT_MAX) {
        va_end(arguments);
        if (n < 0)
            throw Exception();
        if (n == INT_MAX)
            throw std::bad_alloc();
        return String();
    }
    // One byte more than the text for the terminator that vsnprintf always writes; the string
    // itself is the n bytes of text.
    auto* owning = new String::OwningImplementation(n + 1);
    String result(String::Buffer(owning), 0, n);
    std::vsnprintf(reinterpret_cast<char*>(owning->data()), n + 1, format, arguments);
    va_end(arguments);
    return result;
}
