"""playsound: WAV playback through SDL2 audio that never blocks the script. SDL's disk driver
writes what the device plays to a file, so the test hears what a listener would."""
import os
import struct
import wave

RATE = 22050


def write_wav(path, value, seconds):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<h", value) * int(RATE * seconds))


# SDL's disk driver reads the file to write to when a device opens: each sound gets its own.
SCRIPT = """import os, sv, time
print('RETURNED', sv.playsound('missing.wav'), sv.playsound(5), sv.playsound(), flush=True)
began = time.time()
os.environ['SDL_DISKAUDIOFILE'] = 'long.raw'
print('RETURNED', sv.playsound('long.wav'), flush=True)
print('ASYNC', time.time() - began < 0.5, flush=True)
time.sleep(0.4)
os.environ['SDL_DISKAUDIOFILE'] = 'short.raw'
sv.playsound('short.wav')  # stops the long one
time.sleep(1.0)
sv.exit()
"""


def samples(path):
    data = open(path, "rb").read()
    return struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])


def test_a_new_sound_stops_the_one_playing(make_app):
    app = make_app(SCRIPT)
    write_wav(app.root / "long.wav", 1000, 3.0)
    write_wav(app.root / "short.wav", -2000, 0.3)
    run = app.run(env={"SDL_AUDIODRIVER": "disk"})
    assert run.status == 0, run.stdout + run.stderr
    assert "RETURNED None None None" in run.stdout and "RETURNED None\n" in run.stdout
    assert "ASYNC True" in run.stdout
    long_heard = samples(app.root / "long.raw")
    short_heard = samples(app.root / "short.raw")
    # Stopped after about 0.4 s of its 3; left to play on, it would fill the whole 1.4 s to the exit.
    assert 0.1 * RATE < long_heard.count(1000) < 1.0 * RATE, long_heard.count(1000)
    assert short_heard.count(-2000) == int(0.3 * RATE)  # played whole
    assert 1000 not in short_heard, "the long sound went on under the new one"


def test_without_an_audio_device_playsound_is_silent(make_app):
    app = make_app("import sv\nprint('RESULT', sv.playsound('long.wav'))\nsv.exit()\n")
    write_wav(app.root / "long.wav", 1000, 0.5)
    run = app.run(env={"SDL_AUDIODRIVER": "no-such-driver"})
    assert run.status == 0, run.stdout + run.stderr
    assert "RESULT None" in run.stdout
    assert "Initialising SDL... ok" in run.log
