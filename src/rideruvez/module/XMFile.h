// The byte stream every file of the library and the application goes through.
#pragma once

#include "module/BasicTypes.h"

#include <cstdio>

class XMFileBase
{
public:
    enum SeekOffsetTypes
    {
        SeekOffsetTypeStart,
        SeekOffsetTypeCurrent,
        SeekOffsetTypeEnd
    };

    // Absolute position at which the data of interest begins (a module inside a
    // larger file). Only the module loader sets it.
    unsigned int baseOffset;

    XMFileBase();
    virtual ~XMFileBase();

    XMFileBase(const XMFileBase&) = delete;
    XMFileBase& operator=(const XMFileBase&) = delete;

    // Bytes read / bytes taken.
    virtual int read(void* buffer, int size, int count) = 0;
    virtual int write(const void* buffer, int size, int count) = 0;
    // Current and end origins take the position as a signed offset. 0 on success.
    virtual int seek(unsigned int position, SeekOffsetTypes origin = SeekOffsetTypeStart) = 0;
    virtual unsigned int pos() = 0;
    virtual unsigned int size() = 0;
    virtual bool isEOF();
    virtual const char* getFileName() = 0;
    virtual const char* getFileNameASCII() = 0;
    virtual bool isOpen() = 0;
    virtual bool isOpenForWriting() = 0;

    int seekWithBaseOffset(unsigned int position);
    unsigned int sizeWithBaseOffset();
    unsigned int posWithBaseOffset();

    // Little-endian; a value that cannot be read completely is 0.
    zp_ubyte readByte();
    zp_uword readWord();
    zp_dword readDword();
    void readWords(zp_uword* values, int count);
    void readDwords(zp_dword* values, int count);

    // Little-endian; a short write sets the error state.
    void writeByte(zp_ubyte value);
    void writeWord(zp_uword value);
    void writeDword(zp_dword value);
    void writeWords(const zp_uword* values, int count);
    void writeDwords(const zp_dword* values, int count);
    void writeString(const char* text);

    // Sticky: once a write, flush or close failed, the stream reports it until
    // it is destroyed, so a writer can never report a partial file as saved.
    bool hasError() const { return errorState; }

protected:
    void setError() { errorState = true; }

private:
    bool errorState;
};

class XMFile : public XMFileBase
{
public:
    enum
    {
        WriteBufferSize = 16384
    };

    // The path is not copied: the caller keeps it alive for the stream's life.
    XMFile(const char* path, bool writeAccess = false);
    ~XMFile() override;

    int read(void* buffer, int size, int count) override;
    int write(const void* buffer, int size, int count) override;
    int seek(unsigned int position, SeekOffsetTypes origin = SeekOffsetTypeStart) override;
    unsigned int pos() override;
    unsigned int size() override;
    const char* getFileName() override;
    const char* getFileNameASCII() override;
    bool isOpen() override;
    bool isOpenForWriting() override;

    // Writes the buffered bytes to the file.
    void flush();
    // Writes out what is buffered and closes the file; false (and the error
    // state) when any write or the close failed. The destructor closes too.
    bool close();

    static bool exists(const char* path);
    // Nothing lies at the path (as against a file that cannot be read).
    static bool isMissing(const char* path);
    static bool remove(const char* path);

private:
    bool writeOut(const void* data, size_t bytes);

    const char* fileName;
    char* fileNameASCII;
    FILE* handle;
    bool writeMode;
    zp_ubyte* writeBuffer;
    zp_ubyte* writeBufferEnd;
};

class LittleEndian
{
public:
    static zp_uword GET_WORD(const void* p)
    {
        const zp_ubyte* b = static_cast<const zp_ubyte*>(p);
        return (zp_uword)(b[0] | (b[1] << 8));
    }
    static zp_dword GET_DWORD(const void* p)
    {
        const zp_ubyte* b = static_cast<const zp_ubyte*>(p);
        return (zp_dword)b[0] | ((zp_dword)b[1] << 8) | ((zp_dword)b[2] << 16) | ((zp_dword)b[3] << 24);
    }
};

class BigEndian
{
public:
    static zp_uword GET_WORD(const void* p)
    {
        const zp_ubyte* b = static_cast<const zp_ubyte*>(p);
        return (zp_uword)((b[0] << 8) | b[1]);
    }
    static zp_dword GET_DWORD(const void* p)
    {
        const zp_ubyte* b = static_cast<const zp_ubyte*>(p);
        return ((zp_dword)b[0] << 24) | ((zp_dword)b[1] << 16) | ((zp_dword)b[2] << 8) | (zp_dword)b[3];
    }
};
