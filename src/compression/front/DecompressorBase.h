// What every archive kind offers the rest of the program, and the front
// (Decompressor) offers in their name. A kind recognises its files, names the
// extensions the file dialogs should list for a kind of content, and unpacks a
// file into an output file the caller has created. Kinds report only true or
// false; the caller tells the user.
//
// A kind:
// - derives from DecompressorBase, is constructed from the source path and
//   implements identify(XMFile&), doesServeHint, getDescriptors, decompress
//   and clone (a new object on a copy of the path, with an empty list);
// - in identify(XMFile&), rewinds the file itself and never closes it;
// - in decompress, reads only fileName, writes only outFileName (through
//   UnpackOutput, which checks every write and the size bounds), and returns
//   false whenever the complete content could not be produced; deleting the
//   output on failure is the front's job;
// - is registered in Decompressor::decompressorList().
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwString.h"

class XMFile;

// One (extension, description) pair for the file dialogs; the extension
// has no dot ("zip").
class Descriptor
{
public:
    Descriptor(const KwString& extension, const KwString& description)
        : extension(extension), description(description)
    {
    }

    KwString extension;
    KwString description;
};

// Orders descriptors by their description's bytes.
class DescriptorSortRule : public KwSimpleVector<Descriptor>::SortRule
{
public:
    kw_int32 compare(const Descriptor& left, const Descriptor& right) const override;
};

class DecompressorBase
{
public:
    // The kind of content a caller expects; compared as unsigned numbers.
    enum Hints : unsigned
    {
        HintAll = 0,
        HintModules = 1,
        HintInstruments = 2,
        HintSamples = 3,
        HintPatterns = 4,
        HintTracks = 5
    };

    explicit DecompressorBase(const KwString& fileName);
    virtual ~DecompressorBase();

    DecompressorBase(const DecompressorBase&) = delete;
    DecompressorBase& operator=(const DecompressorBase&) = delete;

    // True when the already opened file is of this kind.
    virtual bool identify(XMFile& f) = 0;
    // Opens fileName and asks identify(XMFile&); a path that cannot be opened
    // is of no kind.
    virtual bool identify();
    // True when this kind's extensions belong in the dialogs for that content.
    virtual bool doesServeHint(Hints hint) const = 0;
    // Refills and returns this object's own list; valid until the next call.
    virtual const KwSimpleVector<Descriptor>& getDescriptors(Hints hint) const = 0;
    // Unpacks fileName into outFileName (truncated); true on success.
    virtual bool decompress(const KwString& outFileName, Hints hint) = 0;
    virtual void setFilename(const KwString& fileName);
    virtual DecompressorBase* clone() = 0;

    const KwString& getFilename() const { return fileName; }

    // True when the file existed and was deleted.
    static bool removeFile(const KwString& fileName);

protected:
    // Empties the list and puts one pair in it.
    const KwSimpleVector<Descriptor>& setSingleDescriptor(const char* extension, const char* description) const;

    KwString fileName;
    // Rebuilt by every getDescriptors call, which is const for its callers.
    mutable KwSimpleVector<Descriptor> descriptors;
};
