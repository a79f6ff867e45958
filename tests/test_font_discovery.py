"""Font discovery at start-up: the system's fonts through fontconfig, then the application
directory and its fonts directory, with real font files copied from the system."""
import shutil
import subprocess

DEJAVU = "/usr/share/fonts/truetype/dejavu"
LIBERATION = "/usr/share/fonts/truetype/liberation"

PRINT_FONTS = "import sv\nprint('FONTS', repr(sv.fonts()))\n"


def system_count():
    """Faces the system list should enter: face 0, scalable, upright, not bold, named."""
    out = subprocess.run(["fc-list", "--format", "%{index}|%{scalable}|%{slant}|%{weight}|%{family[0]}\n"],
                         capture_output=True, text=True, check=True).stdout
    count = 0
    for line in out.splitlines():
        index, scalable, slant, weight, family = line.split("|", 4)
        if index == "0" and scalable == "True" and slant == "0" and not 200 <= int(weight) < 205 and family:
            count += 1
    return count


def fonts_of(run):
    line = next(l for l in run.stdout.splitlines() if "FONTS " in l)
    return eval(line.split("FONTS ", 1)[1])


def search_lines(run):
    lines = run.log_lines()
    start = lines.index("Searching for fonts")
    return lines[start:start + 4]


def test_directories_are_searched_in_order_with_their_counts(make_app):
    app = make_app(PRINT_FONTS)
    shutil.copy(f"{DEJAVU}/DejaVuSans.ttf", app.root / "DejaVuSans.ttf")
    shutil.copy(f"{DEJAVU}/DejaVuSans.ttf", app.root / "fonts" / "DejaVuSans.ttf")
    shutil.copy(f"{DEJAVU}/DejaVuSans.ttf", app.root / "fonts" / "dejavusans.ttf")
    shutil.copy(f"{LIBERATION}/LiberationSerif-Bold.ttf", app.root / "fonts" / "LiberationSerif-Bold.ttf")
    shutil.copy(f"{LIBERATION}/LiberationMono-Regular.ttf", app.root / "fonts" / "LiberationMono-Regular.ttf")
    (app.root / "fonts" / "notes.txt").write_text("not a font\n")
    run = app.run()
    assert run.status == 0, run.stderr
    # The program itself, the log and the script directories lie in the application directory
    # beside the one font: only the font is counted.
    assert search_lines(run) == [
        "Searching for fonts",
        f"  Searching 'system' directory... {system_count()} fonts found",
        f"  Searching '{app.root}' directory... 1 fonts found",
        f"  Searching '{app.root}/fonts' directory... 3 fonts found",
    ]
    names = fonts_of(run)
    assert len(names) == len({n.lower() for n in names})
    assert "DejaVu Sans" in names and "Liberation Serif" in names and "Liberation Mono" in names
    assert list(names) == sorted(names, key=lambda n: n.lower())


def test_missing_and_empty_font_directories_count_zero(make_app):
    app = make_app(PRINT_FONTS)
    shutil.rmtree(app.root / "fonts")
    run = app.run()
    assert run.status == 0, run.stderr
    assert search_lines(run)[2:] == [
        f"  Searching '{app.root}' directory... 0 fonts found",
        f"  Searching '{app.root}/fonts' directory... 0 fonts found",
    ]
    (app.root / "fonts").mkdir()
    run = app.run()
    assert search_lines(run)[3] == f"  Searching '{app.root}/fonts' directory... 0 fonts found"
    assert "DejaVu Sans" in fonts_of(run)
