// Finding a string in an array of strings, optionally ignoring case.
#include <cerrno>
#include <cstring>

#include "console/allocation.h"
#include "console/console.h"
#include "text/text_utils.h"

// Looks for the first entry equal to a sought string by comparing heap copies, upper-cased when
// case is ignored, so the caller's strings stay unchanged.
static const char AllocationFailureMessage[] =
    "Unable to allocate space within function:  FindStringInArrayOfStrings()!";

// Returns a heap copy of text (folded if asked), or null after reporting the failure.
static char *CopyForComparison(const char *text, size_t length, int foldCase)
{
    char *copy = static_cast<char *>(AllocateBytes(length + 1));
    if (copy == nullptr) {
        ReportFailure(AllocationFailureMessage, errno);
        return nullptr;
    }
    memcpy(copy, text, length + 1);
    if (foldCase != 0)
        ConvertToUpperCase(copy);
    return copy;
}

// The array must end with a null pointer. The result points into the array itself, so subtracting
// its start gives the index; null means either no match or a failed allocation.
ArrayOfStrings FindStringInArrayOfStrings(ArrayOfStrings array, const char *sought, int foldCase)
{
    size_t soughtLength = strlen(sought);
    char *soughtCopy = CopyForComparison(sought, soughtLength, foldCase);
    if (soughtCopy == nullptr)
        return nullptr;
    ArrayOfStrings found = nullptr;
    for (ArrayOfStrings entry = array; *entry != nullptr && found == nullptr; ++entry) {
        size_t entryLength = strlen(*entry);
        char *entryCopy = CopyForComparison(*entry, entryLength, foldCase);
        // Leaves the loop rather than returning, so that soughtCopy is still released below.
        if (entryCopy == nullptr)
            break;
        // Equal lengths are required first: "VERSE 1" (7) would otherwise match the start of
        // "VERSE 10" (8), and memcmp could read past a shorter entry's copy.
        if (entryLength == soughtLength && memcmp(entryCopy, soughtCopy, soughtLength) == 0)
            found = entry;
        ReleaseBytes(entryCopy);
    }
    ReleaseBytes(soughtCopy);
    return found;
}
