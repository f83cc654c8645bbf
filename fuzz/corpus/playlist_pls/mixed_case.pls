[Playlist]
file1 = Music\a.mp3 
FILE2=/music/a=b.mp3
; File3=/x.mp3
