// Short random names for temporary files, and where a program lists them
// while they exist so that an interrupting signal does not leave them behind.
#pragma once

#include <cstddef>

// The program's list of temporary names. The file layer enters each name
// before its file is created and leaves it once the file is removed or
// renamed. A program with a signal handler that removes what is listed gives
// one (the tool does); the library's callers give none.
class TTemporaryListing {
public:
    // Lists name in the open folder folder and returns its place in the
    // list. Throws Exception when the list is full.
    virtual std::size_t Enter(int folder, const char* name) = 0;
    virtual void Leave(std::size_t place) noexcept = 0;

protected:
    ~TTemporaryListing() = default;
};

// A name ".ce-" and six letters or digits, listed in listing (when there is
// one) for as long as this lives. It neither creates nor removes the file:
// the owner creates it after this is made and removes or renames it before
// this goes.
class TTemporaryName {
public:
    static constexpr std::size_t Length = 10;

    // folder stays open for as long as this lives.
    TTemporaryName(int folder, TTemporaryListing* listing);
    TTemporaryName(const TTemporaryName&) = delete;
    TTemporaryName& operator=(const TTemporaryName&) = delete;
    ~TTemporaryName();

    const char* Get() const noexcept { return Name; }
    // Draws another name, for when another file already has this one.
    void Renew();

private:
    int Folder;
    TTemporaryListing* Listing;
    std::size_t Place = 0;
    char Name[Length + 1] = {};
};
