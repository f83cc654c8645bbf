/music/a.mp3
/music/two
lines.wav

/music/c.mid