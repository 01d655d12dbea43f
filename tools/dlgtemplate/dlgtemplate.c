/* tools/dlgtemplate/dlgtemplate.c: writes IDD_WIZARD, from the table in
 * res/wizard.dialog.h, as resource script data in each language.
 *
 * The template is written as the words the dialog manager reads, a DLGTEMPLATEEX
 * and its DWORD-aligned DLGITEMTEMPLATEEX, rather than as a DIALOGEX statement:
 * GNU windres writes the class of a generic CONTROL as an upper-case name, drops
 * the size of an ICON control, and reads wide strings of raw data byte by byte, so
 * the captions are written here as UTF-16 code units.
 *
 *   dlgtemplate OUTPUT   OUTPUT: the resource script to include
 */
#include <string.h>

#include "common/toolio.h"
#include "dlgtemplate/winnames.h"
#include "common/ResourceIds.h"
#include "wizard.dialog.h"

#define RT_DIALOG_TYPE 5
/* Far more than one template of thirteen controls needs. */
#define TEMPLATE_BYTES 8192

typedef struct
{
    unsigned char data[TEMPLATE_BYTES];
    size_t size;
    int overflow;
} Template;

static void PutWord(Template* t, unsigned value)
{
    if (t->size + 2 > sizeof t->data)
    {
        t->overflow = 1;
        return;
    }
    t->data[t->size++] = (unsigned char)value;
    t->data[t->size++] = (unsigned char)(value >> 8);
}

static void PutDword(Template* t, unsigned long value)
{
    PutWord(t, (unsigned)(value & 0xFFFF));
    PutWord(t, (unsigned)(value >> 16 & 0xFFFF));
}

/* The next code point of UTF-8 text, or -1 when the bytes are not UTF-8. */
static long NextCodePoint(const unsigned char** text)
{
    const unsigned char* p = *text;
    int length = p[0] < 0x80             ? 1
                 : (p[0] & 0xE0) == 0xC0 ? 2
                 : (p[0] & 0xF0) == 0xE0 ? 3
                 : (p[0] & 0xF8) == 0xF0 ? 4
                                         : 0;
    static const long least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (length == 0)
        return -1;
    long value = length == 1 ? p[0] : p[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return -1;
        value = value << 6 | (p[i] & 0x3F);
    }
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return -1;
    *text = p + length;
    return value;
}

/* The text as UTF-16 with its terminating null; zero when it is not UTF-8. */
static int PutText(Template* t, const char* text)
{
    const unsigned char* p = (const unsigned char*)text;
    while (*p != 0)
    {
        long c = NextCodePoint(&p);
        if (c < 0)
            return 0;
        if (c >= 0x10000)
        {
            PutWord(t, (unsigned)(0xD800 | (c - 0x10000) >> 10));
            PutWord(t, (unsigned)(0xDC00 | (c & 0x3FF)));
        }
        else
            PutWord(t, (unsigned)c);
    }
    PutWord(t, 0);
    return 1;
}

static int SameAsciiLetters(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 32) : *b;
        if (x != y)
            return 0;
        if (x == 0)
            return 1;
    }
}

/* The atom of a predefined control class, as resource compilers write it; 0 for
 * another class, which is written by name. */
static unsigned ClassAtom(const char* name)
{
    static const char* const predefined[] = {"Button",  "Edit",      "Static",
                                             "ListBox", "ScrollBar", "ComboBox"};
    for (unsigned i = 0; i < sizeof predefined / sizeof predefined[0]; ++i)
        if (SameAsciiLetters(name, predefined[i]))
            return 0x0080 + i;
    return 0;
}

/* The template in one language; the offset where each control starts goes into
 * `starts`. Zero, with the reason in `why`, when the table cannot be written. */
static int BuildTemplate(int language, Template* t, size_t starts[WIZARD_CONTROLS],
                         const char** why)
{
    const DialogHeader* h = &WizardDialog;
    const DialogLanguage* lang = &WizardLanguages[language];
    int used[WIZARD_CONTROLS] = {0};
    *why = "a caption is not UTF-8";
    t->size = 0;
    t->overflow = 0;
    PutWord(t, 1);      /* version */
    PutWord(t, 0xFFFF); /* signature: the extended template */
    PutDword(t, 0);     /* help id */
    PutDword(t, h->exStyle);
    PutDword(t, h->style);
    PutWord(t, WIZARD_CONTROLS);
    PutWord(t, (unsigned short)h->x);
    PutWord(t, (unsigned short)h->y);
    PutWord(t, (unsigned short)h->cx);
    PutWord(t, (unsigned short)h->cy);
    PutWord(t, 0); /* no menu */
    PutWord(t, 0); /* the default dialog class */
    if (!PutText(t, lang->caption))
        return 0;
    PutWord(t, h->pointSize);
    PutWord(t, h->weight);
    PutWord(t, (unsigned)h->charset << 8 | h->italic);
    if (!PutText(t, h->typeface))
        return 0;
    for (int i = 0; i < WIZARD_CONTROLS; ++i)
    {
        int row = lang->order[i];
        if (row >= WIZARD_CONTROLS || used[row])
        {
            *why = "a language's order does not name every row once";
            return 0;
        }
        used[row] = 1;
        const DialogControl* c = &WizardControls[row];
        const DialogPlace* place = &c->place[language];
        if ((c->picture != 0) == (place->caption != NULL))
        {
            *why = "a control has both a picture and a caption, or neither";
            return 0;
        }
        if (t->size % 4 != 0)
            PutWord(t, 0); /* each control starts on a DWORD boundary */
        starts[i] = t->size;
        PutDword(t, 0); /* help id */
        PutDword(t, c->exStyle);
        PutDword(t, c->style);
        PutWord(t, (unsigned short)place->x);
        PutWord(t, (unsigned short)place->y);
        PutWord(t, (unsigned short)place->cx);
        PutWord(t, (unsigned short)place->cy);
        PutDword(t, c->id);
        unsigned atom = ClassAtom(c->windowClass);
        if (atom != 0)
        {
            PutWord(t, 0xFFFF);
            PutWord(t, atom);
        }
        else if (!PutText(t, c->windowClass))
            return 0;
        if (c->picture != 0)
        {
            PutWord(t, 0xFFFF);
            PutWord(t, c->picture);
        }
        else if (!PutText(t, place->caption))
            return 0;
        PutWord(t, 0); /* no creation data */
    }
    if (t->overflow)
    {
        *why = "the template is larger than the tool's buffer";
        return 0;
    }
    return 1;
}

/* The words from `from` to `to` of the template, as resource data, eight a line. */
static void WriteWords(FILE* out, const Template* t, size_t from, size_t to)
{
    for (size_t i = from; i < to; i += 2)
    {
        int lineStart = (i - from) % 16 == 0;
        int lineEnd = i + 2 == to || (i - from) % 16 == 14;
        fprintf(out, "%s0x%04X%s%s", lineStart ? "    " : " ",
                (unsigned)(t->data[i] | t->data[i + 1] << 8), i + 2 == t->size ? "" : ",",
                lineEnd ? "\n" : "");
    }
}

static int WriteLanguage(FILE* out, int language, const char** why)
{
    static Template t;
    size_t starts[WIZARD_CONTROLS];
    if (!BuildTemplate(language, &t, starts, why))
        return 0;
    const DialogLanguage* lang = &WizardLanguages[language];
    fprintf(out, "LANGUAGE 0x%02X, 0x%02X\n%d %d\nBEGIN\n", lang->primary, lang->sub, IDD_WIZARD,
            RT_DIALOG_TYPE);
    fprintf(out, "    // DLGTEMPLATEEX\n");
    WriteWords(out, &t, 0, starts[0]);
    for (int i = 0; i < WIZARD_CONTROLS; ++i)
    {
        const DialogControl* c = &WizardControls[lang->order[i]];
        fprintf(out, "    // control %d: row %d of the table, %s\n", i + 1, lang->order[i],
                c->windowClass);
        WriteWords(out, &t, starts[i], i + 1 < WIZARD_CONTROLS ? starts[i + 1] : t.size);
    }
    fprintf(out, "END\n\n");
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: dlgtemplate OUTPUT\n");
        return 2;
    }
    FILE* out = fopen(argv[1], "w");
    if (out == NULL)
    {
        fprintf(stderr, "dlgtemplate: %s: cannot be written\n", argv[1]);
        return 1;
    }
    fprintf(out, "// IDD_WIZARD, written by tools/dlgtemplate from res/wizard.dialog.h.\n\n");
    const char* why = "";
    int ok = 1;
    for (int language = 0; language < DIALOG_LANGUAGES && ok; ++language)
        ok = WriteLanguage(out, language, &why);
    if (fclose(out) != 0 && ok)
    {
        ok = 0;
        why = "cannot be written";
    }
    if (!ok)
    {
        remove(argv[1]);
        fprintf(stderr, "dlgtemplate: %s: %s\n", argv[1], why);
        return 1;
    }
    return 0;
}
