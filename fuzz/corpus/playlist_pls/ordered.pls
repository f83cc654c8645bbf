[playlist]
File2=b.mp3
Title1=A
File1=/music/a.mp3
Length1=20
File10=file:///music/j%23.wav
NumberOfEntries=3
Version=2
