/music/a.mp3
/music/b.wav
