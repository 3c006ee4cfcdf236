// Strings and byte buffers across the platform boundary: owned strings, reference
// strings (terminated or not), duplicates that must outlive the buffer they came from,
// class names of any content, and "Windows.Storage.Streams.Buffer" at fuzzed capacity
// and lengths. Every call answers a documented code and keeps what it promised.
#include "FuzzSupport.h"

#include <platform/Activation.h>
#include <platform/ComPtr.h>
#include <platform/HString.h>
#include <platform/Streams.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzz::Expect;
using fuzz::ExpectCode;

// Exactly length characters on the heap (plus the terminator when asked), so reading
// past them is caught.
std::unique_ptr<char16_t[]> Chars(const std::u16string& text, bool terminated) {
    // For "ab" this is two elements without the terminator and three with it. An empty
    // unterminated text gives a zero-length array whose pointer is still not null, which keeps it
    // apart from the null-source case.
    auto chars = std::make_unique<char16_t[]>(text.size() + (terminated ? 1 : 0));
    std::copy(text.begin(), text.end(), chars.get());
    if (terminated) chars[text.size()] = 0;
    return chars;
}

// Checks a string through both ways of asking its length, then its characters. An empty text may
// come as a null HSTRING, for which the platform answers length 0 and a pointer to an empty
// string.
void ExpectText(HSTRING s, const std::u16string& text, const char* what) {
    uint32_t length = 0;
    const char16_t* raw = WindowsGetStringRawBuffer(s, &length);
    Expect(length == text.size() && WindowsGetStringLen(s) == length, what);
    // Compared by length, so zero characters inside the text count as content and do not end it.
    Expect(std::u16string_view(raw, length) == text, what);
    Expect(raw[length] == 0, "a string's characters end in 0");
}

void OwnedStrings(const std::u16string& text) {
    auto chars = Chars(text, false);
    HSTRING s = nullptr;
    // The source has no terminator: the length alone says where it ends, and AddressSanitizer
    // would catch a read beyond it.
    ExpectCode(WindowsCreateString(chars.get(), uint32_t(text.size()), &s), {S_OK}, "WindowsCreateString");
    chars.reset();  // the string holds a copy
    ExpectText(s, text, "an owned string holds its text");
    HSTRING copy = nullptr;
    ExpectCode(WindowsDuplicateString(s, &copy), {S_OK}, "WindowsDuplicateString");
    // Drops one reference. The duplicate must keep the characters alive, which the next check
    // reads back.
    WindowsDeleteString(s);
    ExpectText(copy, text, "a duplicate outlives its original");
    WindowsDeleteString(copy);
    // A null source is valid only for length 0. That success yields the null string, so there is
    // nothing to delete afterwards.
    ExpectCode(WindowsCreateString(nullptr, uint32_t(text.size()), &s), {text.empty() ? S_OK : E_POINTER},
               "WindowsCreateString(null)");
}

void ReferenceStrings(const std::u16string& text, bool terminated) {
    // The header is the storage of the reference string, so it has to stay in scope as long as s
    // is used.
    HSTRING_HEADER header;
    HSTRING s = nullptr;
    if (!terminated) {
        // The character after the text is not 0: refused (an empty text needs none).
        auto chars = Chars(text + u'x', false);
        // For "ab" the buffer holds "abx" and the length passed is 2, so the call finds x where it
        // needs a 0.
        ExpectCode(WindowsCreateStringReference(chars.get(), uint32_t(text.size()), &header, &s),
                   {text.empty() ? S_OK : E_INVALIDARG}, "WindowsCreateStringReference(unterminated)");
        Expect(s == nullptr, "a refused or empty reference answers null");
        return;
    }
    auto chars = Chars(text, true);
    ExpectCode(WindowsCreateStringReference(chars.get(), uint32_t(text.size()), &header, &s), {S_OK},
               "WindowsCreateStringReference");
    ExpectText(s, text, "a reference string shows its buffer");
    HSTRING copy = nullptr;
    ExpectCode(WindowsDuplicateString(s, &copy), {S_OK}, "WindowsDuplicateString(reference)");
    // Deleting a reference string frees nothing, as its memory belongs to the header and the
    // buffer.
    WindowsDeleteString(s);
    chars.reset();  // the duplicate of a reference is a copy
    ExpectText(copy, text, "a reference's duplicate outlives the buffer");
    WindowsDeleteString(copy);
}

void ClassNames(const std::u16string& text) {
    plat::HString name(text);
    plat::ComPtr<plat::IActivationFactory> factory;
    HRESULT hr = RoGetActivationFactory(name.Get(), plat::IActivationFactory::iid, factory.PutVoid());
    ExpectCode(hr, {S_OK, REGDB_E_CLASSNOTREG, E_INVALIDARG}, "RoGetActivationFactory");
    // Checked in both directions: an empty name must give E_INVALIDARG, and a name with any
    // content must give one of the other two codes.
    Expect((hr == E_INVALIDARG) == text.empty(), "only an empty name is invalid");
}

void Buffers(FuzzedDataProvider& data) {
    plat::ComPtr<plat::IBufferFactory> factory;
    plat::HStringReference name(u"Windows.Storage.Streams.Buffer");
    ExpectCode(RoGetActivationFactory(name.Get(), plat::IBufferFactory::iid, factory.PutVoid()), {S_OK},
               "RoGetActivationFactory(Buffer)");
    const auto capacity = data.ConsumeIntegralInRange<uint32_t>(0, 1 << 16);
    plat::ComPtr<plat::IBuffer> buffer;
    ExpectCode(factory->Create(capacity, buffer.Put()), {S_OK}, "IBufferFactory::Create");
    uint8_t* bytes = nullptr;
    ExpectCode(buffer.As<plat::IBufferByteAccess>()->Buffer(&bytes), {S_OK}, "IBufferByteAccess::Buffer");
    // With capacity 0 there are no bytes to look at, so the pointer is not read.
    Expect(capacity == 0 || std::all_of(bytes, bytes + capacity, [](uint8_t b) { return b == 0; }),
           "a new buffer is zero-filled");
    if (capacity) std::memset(bytes, 0xA5, capacity);  // all of it is the caller's to write
    // The length the buffer should report, following the last accepted put_Length.
    uint32_t length = 0;
    while (data.remaining_bytes() > 0) {
        // Half of the draws may be any 32-bit value, mostly far too large. The others stay within
        // the capacity, so both outcomes are reached.
        const uint32_t wanted =
            data.ConsumeBool() ? data.ConsumeIntegral<uint32_t>() : data.ConsumeIntegralInRange<uint32_t>(0, capacity);
        const HRESULT hr = buffer->put_Length(wanted);
        // The capacity itself is still a valid length: with capacity 10, 10 is accepted and 11
        // refused.
        ExpectCode(hr, {wanted <= capacity ? S_OK : E_INVALIDARG}, "IBuffer::put_Length");
        if (SUCCEEDED(hr)) length = wanted;
        uint32_t now = 0, cap = 0;
        ExpectCode(buffer->get_Length(&now), {S_OK}, "IBuffer::get_Length");
        ExpectCode(buffer->get_Capacity(&cap), {S_OK}, "IBuffer::get_Capacity");
        // With capacity 100, an accepted 40 followed by a refused 200 must still read back as 40.
        Expect(now == length && cap == capacity, "a refused length changes nothing");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const int what = data.ConsumeIntegralInRange(0, 3);
    // Buffers draws its own values until the input is used up, so it branches off before the rest
    // is turned into text.
    if (what == 3) {
        Buffers(data);
        return 0;
    }
    const bool terminated = data.ConsumeBool();
    // Sized before the next line empties the provider. Seven bytes left give three characters, and
    // the odd byte is dropped. The characters can be anything, including zeros and unpaired
    // surrogates.
    std::u16string text(data.remaining_bytes() / 2, u'\0');
    const std::vector<uint8_t> rest = data.ConsumeRemainingBytes<uint8_t>();
    if (!text.empty()) std::memcpy(text.data(), rest.data(), text.size() * 2);
    if (what == 0) OwnedStrings(text);
    if (what == 1) ReferenceStrings(text, terminated);
    if (what == 2) ClassNames(text);
    return 0;
}
