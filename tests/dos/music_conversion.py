"""A music file converted by the resident driver (LoadMusicFile) becomes
song 8, which plays on a voice channel until song 0."""

from dostest import Machine, expect, finish, long_note_music_file


with Machine() as m:
    m.write("MUSIC.DAT", long_note_music_file())
    m.run(["SOUNDDRV", "GAME convert CONVERT.TXT MUSIC.DAT", "SOUNDDRV /U"])
    r = m.fields("CONVERT.TXT")
    expect(int(r["active"][0], 16) <= 8, f"song 8 plays on a voice channel: {r['active']}")
    expect(int(r["still"][0], 16) <= 8, "and still plays half a second later")
    expect(r["idle"] == ["0000"], "WaitAllChannelsIdle returns 0 after song 0")
finish()
