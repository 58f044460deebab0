// Writes the source tarball's tar archive (POSIX ustar) from a sorted list of files, with
// nothing of the machine it is made on: owner and group 0, one time for every entry, modes
// 0644 or 0755, the folders each once before their files, in the order of the list.
// Usage: write_source_archive top-folder mtime source-folder list-file archive
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

static const size_t BlockSize = 512;
static const size_t RecordSize = 20 * BlockSize;  // what tar readers block by

struct Archive {
    FILE *file;
    size_t written;
    unsigned long long mtime;
    bool failed;
};

static void WriteBytes(Archive *archive, const void *bytes, size_t count)
{
    if (fwrite(bytes, 1, count, archive->file) != count)
        archive->failed = true;
    archive->written += count;
}

static const char Zeros[BlockSize] = {};

static void PadToMultipleOf(Archive *archive, size_t size)
{
    while (archive->written % size != 0) {
        size_t left = size - archive->written % size;
        WriteBytes(archive, Zeros, left < BlockSize ? left : BlockSize);
    }
}

// A number in octal, zero-filled to the field's width less its closing NUL.
static void PutOctal(char *field, size_t width, unsigned long long value)
{
    snprintf(field, width, "%0*llo", static_cast<int>(width - 1), value);
}

// Text into a field of the (zeroed) header, which it need not end with a NUL when it fills it.
static void PutText(char *field, size_t width, const char *text)
{
    for (size_t i = 0; i < width && text[i] != '\0'; ++i)
        field[i] = text[i];
}

// One header block; false when the name is too long for ustar's name field.
static bool WriteHeader(Archive *archive, const char *name, bool isFolder, bool isProgram,
                        unsigned long long size)
{
    char header[BlockSize] = {};
    if (strlen(name) > 100)
        return false;
    PutText(header, 100, name);
    PutOctal(header + 100, 8, isFolder || isProgram ? 0755 : 0644);
    PutOctal(header + 108, 8, 0);
    PutOctal(header + 116, 8, 0);
    PutOctal(header + 124, 12, size);
    PutOctal(header + 136, 12, archive->mtime);
    header[156] = isFolder ? '5' : '0';
    PutText(header + 257, 6, "ustar");
    PutText(header + 263, 2, "00");
    PutText(header + 265, 32, "root");
    PutText(header + 297, 32, "root");
    memset(header + 148, ' ', 8);  // the checksum counts its own field as blanks
    unsigned sum = 0;
    for (unsigned char c : header)
        sum += c;
    snprintf(header + 148, 8, "%06o", sum);
    WriteBytes(archive, header, sizeof header);
    return true;
}

// The file's bytes after its header; false when it cannot be read whole.
static bool WriteFile(Archive *archive, const char *path, const char *name)
{
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    FILE *file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    unsigned long long size = static_cast<unsigned long long>(status.st_size), copied = 0;
    bool written = WriteHeader(archive, name, false, (status.st_mode & S_IXUSR) != 0, size);
    char chunk[16384];
    // A short read is the end of the file or a failure: either way nothing more is read.
    for (size_t got = sizeof chunk; written && got == sizeof chunk;) {
        got = fread(chunk, 1, sizeof chunk, file);
        WriteBytes(archive, chunk, got);
        copied += got;
    }
    fclose(file);
    PadToMultipleOf(archive, BlockSize);
    return written && copied == size;
}

// Each folder of the path that the previous path was not in, outermost first.
static bool WriteNewFolders(Archive *archive, const char *name, const char *previous)
{
    char folder[1024];
    for (const char *slash = strchr(name, '/'); slash != nullptr; slash = strchr(slash + 1, '/')) {
        size_t length = static_cast<size_t>(slash - name) + 1;
        if (strncmp(name, previous, length) == 0)
            continue;
        memcpy(folder, name, length);
        folder[length] = '\0';
        if (!WriteHeader(archive, folder, true, false, 0))
            return false;
    }
    return true;
}

static void RemoveLineEnd(char *line)
{
    line[strcspn(line, "\r\n")] = '\0';
}

// Every file of the list, under the top folder; false, having said why, on the first fault.
static bool WriteListedFiles(Archive *archive, const char *top, const char *source, FILE *list)
{
    char line[512], name[1024], previous[1024] = "", path[2048];
    while (fgets(line, sizeof line, list) != nullptr) {
        RemoveLineEnd(line);
        if (line[0] == '\0')
            continue;
        snprintf(name, sizeof name, "%s/%s", top, line);
        snprintf(path, sizeof path, "%s/%s", source, line);
        if (strcmp(name, previous) <= 0) {
            fprintf(stderr, "write_source_archive: the list is not sorted at %s\n", line);
            return false;
        }
        if (!WriteNewFolders(archive, name, previous) || !WriteFile(archive, path, name)) {
            fprintf(stderr, "write_source_archive: cannot archive %s\n", path);
            return false;
        }
        snprintf(previous, sizeof previous, "%s", name);
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: write_source_archive top-folder mtime source list archive\n");
        return 2;
    }
    FILE *list = fopen(argv[4], "r");
    if (list == nullptr) {
        fprintf(stderr, "write_source_archive: cannot open %s\n", argv[4]);
        return 1;
    }
    Archive archive = {fopen(argv[5], "wb"), 0, strtoull(argv[2], nullptr, 10), false};
    if (archive.file == nullptr) {
        fprintf(stderr, "write_source_archive: cannot open %s\n", argv[5]);
        fclose(list);
        return 1;
    }
    bool listed = WriteListedFiles(&archive, argv[1], argv[3], list);
    fclose(list);
    WriteBytes(&archive, Zeros, BlockSize);  // two zero blocks end the archive
    WriteBytes(&archive, Zeros, BlockSize);
    PadToMultipleOf(&archive, RecordSize);
    if (fclose(archive.file) != 0)
        archive.failed = true;
    if (archive.failed)
        fprintf(stderr, "write_source_archive: cannot write %s\n", argv[5]);
    return listed && !archive.failed ? 0 : 1;
}
