#!/usr/bin/env python3
"""Writes a deterministic product payload of the setup's layout, sized by a scale factor.

  gen_payload.py --scale S --out DIR [--jobs N]

DIR receives Corvane.exe, Uninst.exe, Default.lng, 0411.lng and en/, ja/ with
Readme.rtf, License.rtf and Corvane.chm. Scale 1 is about 0.63 MiB, scale 100
about 63 MiB. The content is built to compress the way the real files do:
the executables are i686 code and data compiled by the MinGW cross compiler,
the documents are text, and the help files are mostly deflate-compressed pages.
The same scale gives the same bytes on the same toolchain.
"""
import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
import zlib

KIB = 1024

# Decoded sizes at scale 1, in bytes; every size but the licence's grows linearly
# with the scale. A licence agreement is legal text of a few pages whatever the size
# of the product (the wizard shows it, so a 100-fold licence would measure Wine's rich
# edit control rather than the setup); FIXED_SIZE names it.
FIXED_SIZE = {"en/License.rtf", "ja/License.rtf"}
BASE_SIZES = {
    "Corvane.exe": 210 * KIB,
    "Uninst.exe": 48 * KIB,
    "Default.lng": 6 * KIB,
    "0411.lng": 7 * KIB,
    "en/Readme.rtf": 6 * KIB,
    "ja/Readme.rtf": 7 * KIB,
    "en/License.rtf": 9 * KIB,
    "ja/License.rtf": 10 * KIB,
    "en/Corvane.chm": 160 * KIB,
    "ja/Corvane.chm": 180 * KIB,
}

EN_WORDS = (
    "the of and to in is for with on that this by be are as or it from at an not you your "
    "will can may any all software product license agreement user use copy install file "
    "files folder program programs setup window button click option options settings data "
    "shall must without written permission rights reserved warranty liability damages "
    "including limited provided terms conditions distribute modify version update help "
    "page topic menu toolbar document open save print export import language display text "
    "image color font size default select choose enable disable start stop run close "
    "computer system registry shortcut desktop start-menu uninstall remove restore backup "
    "network connection server account password security error message warning information "
    "customer support publisher contact address service notice section paragraph following "
    "above below described herein thereof such other than only each every before after"
).split()

JA_WORDS = (
    "本 ソフトウェア 使用 許諾 契約 製品 利用者 インストール ファイル フォルダー プログラム "
    "設定 画面 ボタン クリック 選択 表示 言語 文書 保存 印刷 開く 閉じる 終了 開始 "
    "コンピューター システム レジストリ ショートカット デスクトップ スタートメニュー 削除 "
    "復元 バックアップ ネットワーク 接続 サーバー アカウント パスワード 安全 エラー 警告 情報 "
    "お客様 サポート 発行元 連絡先 住所 サービス 通知 条項 段落 以下 以上 記載 権利 保証 "
    "責任 損害 条件 配布 変更 更新 ヘルプ 項目 メニュー ツールバー 文字 画像 色 大きさ 既定"
).split()
JA_PARTICLES = ["は", "を", "に", "の", "が", "と", "で", "も", "から", "まで"]
JA_ENDINGS = ["します。", "できます。", "してください。", "されます。", "ではありません。", "です。"]


def rng_for(name, scale):
    return random.Random(f"{name}/{scale}")


def en_sentence(r):
    words = [r.choice(EN_WORDS) for _ in range(r.randint(6, 18))]
    return words[0].capitalize() + " " + " ".join(words[1:]) + r.choice([".", ".", ".", ";", ":"])


def ja_sentence(r):
    parts = []
    for _ in range(r.randint(2, 6)):
        parts.append(r.choice(JA_WORDS) + r.choice(JA_PARTICLES))
    return "".join(parts) + r.choice(JA_WORDS) + r.choice(JA_ENDINGS)


def rtf_escape_ja(text):
    out = []
    for ch in text:
        for b in ch.encode("cp932"):
            out.append("\\'%02x" % b)
    return "".join(out)


def make_rtf(size, japanese, r):
    if japanese:
        head = ("{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1041{\\fonttbl{\\f0\\fnil\\fcharset128 "
                "\\'82\\'6c\\'82\\'72 \\'82\\'6f\\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}}\n"
                "\\viewkind4\\uc1\\pard\\f0\\fs18 ")
    else:
        head = ("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                "Arial;}}\n\\viewkind4\\uc1\\pard\\f0\\fs18 ")
    body = []
    length = len(head) + 2
    section = 1
    while length < size:
        if r.random() < 0.12:
            title = (rtf_escape_ja(ja_sentence(r)[:12]) if japanese
                     else " ".join(r.choice(EN_WORDS) for _ in range(3)).upper())
            line = "\\b %d. %s\\b0\\par\n" % (section, title)
            section += 1
        else:
            sentences = [ja_sentence(r) if japanese else en_sentence(r) for _ in range(r.randint(2, 6))]
            text = "".join(sentences) if japanese else " ".join(sentences)
            line = (rtf_escape_ja(text) if japanese else text) + "\\par\n\\par\n"
        body.append(line)
        length += len(line)
    return (head + "".join(body) + "}\n").encode("ascii")


def make_lng(size, japanese, r):
    lines = ["; Corvane language file", "[Language]",
             "Code=%s" % ("0411" if japanese else "0409"), "Name=%s" % ("日本語" if japanese else "English"),
             "[Strings]"]
    length = sum(len(l.encode("utf-8")) + 2 for l in lines)
    n = 1000
    while length < size:
        if r.random() < 0.05:
            line = "[Section%03d]" % (n // 50)
        else:
            text = ja_sentence(r) if japanese else en_sentence(r)
            line = "IDS_%05d=%s" % (n, text)
        n += r.randint(1, 3)
        lines.append(line)
        length += len(line.encode("utf-8")) + 2
    data = "\r\n".join(lines) + "\r\n"
    return (b"\xef\xbb\xbf" if japanese else b"") + data.encode("utf-8")


def make_chm(size, japanese, r):
    """A compiled help file's shape: header, a directory of names, compressed pages."""
    pages, blob = [], bytearray()
    n = 0
    directory_budget = max(512, size // 25)
    while len(blob) + directory_budget < size:
        title = ja_sentence(r)[:20] if japanese else " ".join(r.choice(EN_WORDS) for _ in range(4))
        paras = "".join("<p>%s</p>\n" % (ja_sentence(r) if japanese else en_sentence(r))
                        for _ in range(r.randint(8, 30)))
        html = ("<html><head><meta charset=\"%s\"><title>%s</title></head><body><h1>%s</h1>\n%s"
                "</body></html>\n" % ("utf-8", title, title, paras)).encode("utf-8")
        packed = zlib.compress(html, 9)
        pages.append(("/html/topic%05d.htm" % n, len(blob), len(packed)))
        blob += packed
        n += 1
    entries = bytearray()
    for name, offset, length in pages:
        raw = name.encode("ascii")
        entries += bytes([len(raw)]) + raw + offset.to_bytes(4, "little") + length.to_bytes(4, "little")
    header = bytearray(b"ITSF") + (3).to_bytes(4, "little") + (96).to_bytes(4, "little")
    header += (1).to_bytes(4, "little") + r.getrandbits(32).to_bytes(4, "little")
    header += (0x411 if japanese else 0x409).to_bytes(4, "little")
    header += bytes(96 - len(header))
    listing = bytearray(b"PMGL") + len(entries).to_bytes(4, "little") + entries
    data = header + listing + blob
    if len(data) < size:
        data += r.randbytes(size - len(data))
    return bytes(data[:size])


# ---- executables: generated C compiled for i686 -------------------------------------------------

OPS = ["+", "-", "^", "|", "&", "*"]


def code_chunk(chunk, functions, seed):
    r = random.Random(seed)
    out = ["#include <stdint.h>", "extern volatile uint32_t g_sink;",
           "extern const uint32_t g_table[256];"]
    for f in range(functions):
        n = r.randint(2, 5)
        args = ", ".join("uint32_t a%d" % i for i in range(n))
        out.append("uint32_t c%d_f%d(%s);" % (chunk, f, args))
        body = ["uint32_t x = a0 %s %du;" % (r.choice(OPS), r.randint(1, 1000))]
        for _ in range(r.randint(3, 10)):
            k = r.random()
            a = "a%d" % r.randrange(n)
            if k < 0.25:
                body.append("for (uint32_t i = 0; i < %s %% %du; ++i) x = (x << %d) %s (i * %du + %s);"
                            % (a, r.randint(3, 50), r.randint(1, 7), r.choice(OPS), r.randint(3, 999),
                               "a%d" % r.randrange(n)))
            elif k < 0.5:
                body.append("if (x > %du) x %s= %s >> %d; else x += %du;"
                            % (r.randint(0, 1 << 20), r.choice(OPS), a, r.randint(1, 5), r.randint(1, 99999)))
            elif k < 0.7 and f > 0:
                g = r.randrange(max(0, f - 40), f)
                gargs = ", ".join(["x"] + [a] * 4)
                body.append("x ^= c%d_f%d_call(%s);" % (chunk, g, gargs))
            elif k < 0.8:
                body.append("x = g_table[(x ^ %s) & 255u] + (x >> 8);" % a)
            else:
                body.append("switch (x & 7u) { case 0: x += %du; break; case 1: x ^= %s; break; "
                            "case 2: x *= 3u; break; case 3: x -= %du; break; case 4: x = g_table[x >> 24]; "
                            "break; default: x >>= 1; }" % (r.randint(1, 99), a, r.randint(1, 99)))
        out.append("uint32_t c%d_f%d(%s) { %s g_sink = x; return x; }" % (chunk, f, args, " ".join(body)))
        call = ", ".join("b%d" % i for i in range(n))
        out.append("uint32_t c%d_f%d_call(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3, uint32_t b4)"
                   " { (void)b2; (void)b3; (void)b4; return c%d_f%d(%s); }" % (chunk, f, chunk, f, call))
    out.append("uint32_t c%d_entry(uint32_t v) { return c%d_f%d_call(v, v, v, v, v); }"
               % (chunk, chunk, functions - 1))
    return "\n".join(out) + "\n"


def data_source(size, r):
    out = ["#include <stdint.h>", "volatile uint32_t g_sink;", "const uint32_t g_table[256] = {"]
    out.append(", ".join("%du" % r.getrandbits(32) for _ in range(256)) + "};")
    made = 1024
    refs = []
    while made < size:
        index = len(refs)
        if r.random() < 0.5:
            strings = []
            for _ in range(r.randint(20, 200)):
                s = en_sentence(r).replace("\\", "").replace('"', "")
                strings.append(s)
            wide = r.random() < 0.5
            made += sum(len(s) * (2 if wide else 1) + 5 for s in strings)
            out.append("const %s* const g_text%d[] = {%s};" % (
                "wchar_t" if wide else "char", index,
                ", ".join(('L"%s"' if wide else '"%s"') % s for s in strings)))
            refs.append("g_text%d" % index)
        else:
            count = r.randint(64, 1024)
            base, step = r.getrandbits(16), r.randint(1, 300)
            values = []
            for i in range(count):
                values.append(str((base + i * step + r.randint(0, 15)) & 0xFFFF) if r.random() < 0.8
                              else str(r.getrandbits(16)))
            out.append("const uint16_t g_data%d[] = {%s};" % (index, ", ".join(values)))
            made += count * 2
            refs.append("g_data%d" % index)
        out.append("const void* g_ref%d;" % index)
    out.append("void keep_data(void) { %s }" % " ".join("g_ref%d = %s;" % (i, name)
                                                         for i, name in enumerate(refs)))
    return "\n".join(out) + "\n"


def compile_object(cc, source, obj):
    subprocess.run([cc, "-O1", "-fno-inline", "-c", source, "-o", obj], check=True)
    size = subprocess.run([cc.replace("gcc", "size").replace("-posix", ""), obj], check=True,
                          capture_output=True, text=True).stdout.split("\n")[1].split()[0]
    return int(size)


def make_exe(path, size, name, scale, cc, jobs, work):
    r = rng_for(name, scale)
    runtime = 28 * KIB  # what the MinGW start-up code and headers add to any program
    code_size = max(8 * KIB, int(size * 0.62) - runtime)
    tag = name.replace(".", "_")

    def write(i, functions):
        src = os.path.join(work, "%s_c%d.c" % (tag, i))
        with open(src, "w") as f:
            f.write(code_chunk(i, functions, "%s/%d/%d" % (name, scale, i)))
        return src

    probe_functions = 16
    first = write(0, probe_functions)
    per_function = compile_object(cc, first, first[:-2] + ".o") / probe_functions
    remaining = max(0, int((code_size - probe_functions * per_function) / per_function))
    per_chunk = 300
    counts = [per_chunk] * (remaining // per_chunk) + ([remaining % per_chunk] if remaining % per_chunk >= 2 else [])
    srcs = [write(i + 1, n) for i, n in enumerate(counts)]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(lambda s: compile_object(cc, s, s[:-2] + ".o"), srcs))
    chunks = 1 + len(srcs)
    objects = [first[:-2] + ".o"] + [s[:-2] + ".o" for s in srcs]
    data_c = os.path.join(work, "%s_data.c" % tag)
    with open(data_c, "w") as f:
        f.write(data_source(max(2 * KIB, size - code_size - runtime), r))
    main_c = os.path.join(work, "%s_main.c" % tag)
    with open(main_c, "w") as f:
        f.write("#include <stdint.h>\n")
        f.write("".join("uint32_t c%d_entry(uint32_t);\n" % i for i in range(chunks)))
        f.write("void keep_data(void);\nextern volatile uint32_t g_sink;\n")
        f.write("typedef uint32_t (*entry_fn)(uint32_t);\nstatic entry_fn const entries[] = {%s};\n"
                % ", ".join("c%d_entry" % i for i in range(chunks)))
        f.write("int main(int argc, char** argv) { (void)argv; keep_data(); "
                "if (argc > 99) for (unsigned i = 0; i < %d; ++i) g_sink = entries[i](g_sink); return 0; }\n"
                % chunks)
    subprocess.run([cc, "-O1", "-s", "-mwindows", "-Wl,--no-insert-timestamp", "-o", path, main_c, data_c]
                   + objects, check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--scale", type=float, required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--cc", default="i686-w64-mingw32-gcc")
    args = ap.parse_args()
    scale = args.scale
    for sub in ("en", "ja"):
        os.makedirs(os.path.join(args.out, sub), exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name, base in BASE_SIZES.items():
            size = base if name in FIXED_SIZE else int(base * scale)
            path = os.path.join(args.out, name)
            r = rng_for(name, scale)
            japanese = name.startswith("ja/") or name == "0411.lng"
            if name.endswith(".exe"):
                make_exe(path, size, name, scale, args.cc, args.jobs, work)
                continue
            if name.endswith(".rtf"):
                data = make_rtf(size, japanese, r)
            elif name.endswith(".lng"):
                data = make_lng(size, japanese, r)
            else:
                data = make_chm(size, japanese, r)
            with open(path, "wb") as f:
                f.write(data)
    total = sum(os.path.getsize(os.path.join(args.out, n)) for n in BASE_SIZES)
    print("payload scale %g: %d bytes in %s" % (scale, total, args.out))


if __name__ == "__main__":
    sys.exit(main())
