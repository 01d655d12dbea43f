// res/wizard.dlg.h: building blocks of the binary dialog templates (resource scripts only).
#ifndef CORVANE_WIZARD_DLG_H
#define CORVANE_WIZARD_DLG_H

#define RT_DIALOG_TYPE 5

// DLGTEMPLATEEX: version 1, signature 0xFFFF, help id 0, extended style 0, style,
// item count and rectangle; then no menu and the default dialog class.
#define DIALOG_HEADER(style, count, x, y, cx, cy) \
    0x0001, 0xFFFF, 0L, 0L, style, count, x, y, cx, cy, 0x0000, 0x0000
// Point size, weight, then one word: italic in its low byte, character set in its high.
#define DIALOG_FONT(points, weight, charsetAndItalic) points, weight, charsetAndItalic

// DLGITEMTEMPLATEEX up to its id: help id 0, extended style, style, rectangle, id.
#define ITEM(exStyle, style, x, y, cx, cy, id) 0L, exStyle, style, x, y, cx, cy, id
#define CLASS_BUTTON 0xFFFF, 0x0080
#define CLASS_STATIC 0xFFFF, 0x0082
#define ORDINAL(n) 0xFFFF, n
#define NO_CREATION_DATA 0x0000
// Each item starts on a DWORD boundary: one zero word after an item of odd length.
#define ALIGN 0x0000

#define NO_ID 0xFFFFFFFFL
#define WIZARD_STYLE 0x80C800C8L

#endif
