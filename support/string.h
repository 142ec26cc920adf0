// String: the text type of the whole program, a value over a shared byte buffer.
//
// A String is a counted reference to a buffer, a start offset and a length. Copying and cutting
// (subString) share the buffer and never copy bytes; appending grows the buffer in place when
// this string ends exactly where the buffer's claimed bytes end, and copies otherwise, so
// strings that share a buffer never see each other's appended bytes. The empty string has no
// buffer at all. The bytes are UTF-8 by convention and are not NUL-terminated.
#pragma once

#include "support/reference_counted.h"
#include "support/types.h"

#include <string>

// Formatters, written straight into a string's buffer by the String constructors and by +.

// Exactly digits (1 to 8) upper-case hexadecimal digits of value, after "0x" when prefix is set.
class Hex {
public:
    Hex(DWORD value, int digits = 8, bool prefix = true)
        : value(value), digits(digits), prefix(prefix) {}
    int width() const { return prefix ? digits + 2 : digits; }
    void write(Byte* destination) const;

private:
    DWORD value;
    int digits;
    bool prefix;
};

// A signed decimal number, zero-padded after the sign to at least minimumWidth characters.
class Decimal {
public:
    Decimal(int value, int minimumWidth = 0) : value(value), minimumWidth(minimumWidth) {}
    int width() const;
    void write(Byte* destination) const;

private:
    int value;
    int minimumWidth;
};

// One Unicode code point as its 1 to 4 UTF-8 bytes.
class CodePoint {
public:
    explicit CodePoint(int codePoint) : codePoint(codePoint) {}
    int width() const;
    void write(Byte* destination) const;

private:
    int codePoint;
};

template <class T> class StringTemplate {
public:
    // The counted reference to a string's bytes.
    class Buffer {
    public:
        class Implementation : public ReferenceCounted {
        public:
            Byte* data() const { return bytes; }
            // The offset just past the last byte claimed through expand; a string grows in
            // place only when its length equals this.
            virtual int end() const = 0;
            // Claims n more bytes at the end.
            virtual void expand(int n) = 0;
            // expand(n), then copies the n bytes into the newly claimed space.
            virtual void append(const Byte* source, int n);

        protected:
            explicit Implementation(Byte* bytes) : bytes(bytes) {}
            Byte* bytes;
        };

        Buffer() = default;
        Buffer(Implementation* implementation) : implementation(implementation) {}

        Implementation* get() const { return implementation.get(); }
        Implementation* operator->() const { return implementation.get(); }
        bool valid() const { return implementation.valid(); }
        bool operator==(const Buffer& other) const { return get() == other.get(); }
        bool operator==(std::nullptr_t) const { return get() == nullptr; }

    private:
        Reference<Implementation> implementation;
    };

    // Static text that the buffer does not own; it never grows (end() is -1).
    class LiteralImplementation : public Buffer::Implementation {
    public:
        explicit LiteralImplementation(const char* text);
        int end() const override { return -1; }
        void expand(int n) override;
        void append(const Byte* source, int n) override;
    };

    // A heap block of capacity bytes, of which the first end() have been claimed.
    class OwningImplementation : public Buffer::Implementation {
    public:
        explicit OwningImplementation(int capacity);
        ~OwningImplementation() override;
        int end() const override { return claimed; }
        void expand(int n) override;
        int capacity() const { return allocated; }

    private:
        int allocated;
        int claimed;
    };

    // The empty string: no buffer, start 0, length 0.
    StringTemplate() : start_(0), length_(0) {}
    // Over static text, which is not copied. Never pass a buffer that may change or go away:
    // use copy() or the std::string constructor for text built at run time.
    explicit StringTemplate(const char* literal);
    // From NUL-terminated UTF-16 text, validated (throws Exception on stray surrogates).
    explicit StringTemplate(const WideChar* text);
    StringTemplate(const Hex& hex);
    StringTemplate(const Decimal& decimal);
    StringTemplate(const CodePoint& codePoint);
    // A stretch of an existing buffer (for example an OwningImplementation just filled).
    StringTemplate(const Buffer& buffer, int start, int length)
        : buffer_(buffer), start_(start), length_(length) {}
    // Copies the bytes of text built at run time (system results and the like).
    explicit StringTemplate(const std::string& text);
    static StringTemplate copy(const void* bytes, int length);

    StringTemplate operator+(const StringTemplate& other) const;
    StringTemplate operator+(const Hex& hex) const;
    StringTemplate operator+(const Decimal& decimal) const;
    StringTemplate operator+(const CodePoint& codePoint) const;
    StringTemplate operator+(const char* literal) const;
    StringTemplate& operator+=(const StringTemplate& other) { return *this = *this + other; }
    StringTemplate& operator+=(const char* literal) { return *this = *this + literal; }

    // Shares the buffer; a length of 0 gives the empty string with no buffer. Not validated.
    StringTemplate subString(int start, int length) const;

    bool operator==(const StringTemplate& other) const;
    // True when the NUL-terminated text has exactly this string's bytes.
    bool operator==(const char* literal) const;
    // Byte order, for sorted containers.
    bool operator<(const StringTemplate& other) const;

    // The first byte, or null for the empty string.
    const Byte* data() const { return buffer_.valid() ? buffer_->data() + start_ : nullptr; }
    int length() const { return length_; }
    bool empty() const { return length_ == 0; }
    Byte operator[](int i) const { return buffer_->data()[start_ + i]; }
    const Buffer& buffer() const { return buffer_; }
    int start() const { return start_; }

    // A NUL-terminated copy for the system boundary on Linux (file names, stdio, tests). The
    // program's own code keeps using String.
    std::string toStdString() const;

private:
    // Makes room for n more bytes at the end: in place when this string ends its buffer,
    // otherwise by copying into a new owning buffer of capacity length + n.
    void prepare(int n);
    template <class Formatter> StringTemplate appendFormatted(const Formatter& formatter) const;

    Buffer buffer_;
    int start_;
    int length_;
};

using String = StringTemplate<void>;

static_assert(sizeof(String) == sizeof(void*) + 2 * sizeof(int),
              "a buffer reference, start, length");

extern template class StringTemplate<void>;

// A literal followed by a string, built in a new buffer of exactly their total length.
String operator+(const char* literal, const String& string);

// printf-style formatting (the C library's rules) into a buffer of exactly the formatted length.
// Strings go in as toStdString().c_str().
String format(const char* format, ...) __attribute__((format(printf, 1, 2)));
