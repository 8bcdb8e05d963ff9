<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>CauseText</name>
    <message>
        <source>电平太轻：峰值 %1 dBFS，低于 %2 dBFS；输入音量已是 %3%：请靠近麦克风说话，或调高麦克风自身的增益</source>
        <translation>The level is low: peaks reach %1 dBFS, below %2 dBFS; the input&apos;s volume is already %3%: speak closer, or raise the microphone&apos;s own gain</translation>
    </message>
    <message>
        <source>电平太轻：峰值 %1 dBFS，低于 %2 dBFS</source>
        <translation>The level is low: peaks reach %1 dBFS, below %2 dBFS</translation>
    </message>
    <message>
        <source>噪声大：底噪 %1 dBFS，信噪比 %2 dB。调低增益并靠近麦克风说话、换更安静的房间或用降噪输入会有帮助</source>
        <translation>Noisy: a noise floor of %1 dBFS, a signal-to-noise ratio of %2 dB. Lower the gain and speak closer, find a quieter room, or use a noise-cancelling input</translation>
    </message>
    <message>
        <source>噪声大：底噪 %1 dBFS，没有高出底噪的声音。调低增益并靠近麦克风说话、换更安静的房间或用降噪输入会有帮助</source>
        <translation>Noisy: a noise floor of %1 dBFS, nothing heard above it. Lower the gain and speak closer, find a quieter room, or use a noise-cancelling input</translation>
    </message>
    <message>
        <source>没有麦克风：声音服务器只有输出的监视源</source>
        <translation>No microphone: the sound server has no input but monitors of outputs</translation>
    </message>
    <message>
        <source>正在使用输出的监视源“%1”：听到的是播放的声音，不是麦克风</source>
        <translation>The input &quot;%1&quot; is the monitor of an output: it hears what is played, not the microphone</translation>
    </message>
    <message>
        <source>输入在声音服务器中已静音</source>
        <translation>The input is muted in the sound server</translation>
    </message>
    <message>
        <source>输入音量只有 %1%</source>
        <translation>The input&apos;s volume is only %1%</translation>
    </message>
    <message>
        <source>本程序的录音流在声音服务器中被静音</source>
        <translation>This program&apos;s capture stream is muted in the sound server</translation>
    </message>
    <message>
        <source>本程序的录音流音量只有 %1%</source>
        <translation>This program&apos;s capture stream is turned down to %1%</translation>
    </message>
    <message>
        <source>输入端口“%1”未插入，可换到“%2”</source>
        <translation>The input&apos;s port &quot;%1&quot; is not plugged in; &quot;%2&quot; is available</translation>
    </message>
    <message>
        <source>输入端口“%1”未插入</source>
        <translation>The input&apos;s port &quot;%1&quot; is not plugged in</translation>
    </message>
    <message>
        <source>声卡“%1”的配置没有输入，可切换到“%2”</source>
        <translation>The card &quot;%1&quot; is on a profile without input; &quot;%2&quot; has one</translation>
    </message>
    <message>
        <source>输入处于挂起或出错状态，录音时也没有恢复</source>
        <translation>The input is suspended or failed and stays so while recording</translation>
    </message>
    <message>
        <source>这个输入没有声音，“%1”有声音</source>
        <translation>This input hears nothing while &quot;%1&quot; hears sound</translation>
    </message>
    <message>
        <source>左声道无声音，右声道有声音</source>
        <translation>The left channel is silent while the right one carries the sound</translation>
    </message>
    <message>
        <source>右声道无声音，左声道有声音</source>
        <translation>The right channel is silent while the left one carries the sound</translation>
    </message>
    <message>
        <source>直流偏移 %1%（满幅度）</source>
        <translation>A constant (DC) offset of %1% of full scale</translation>
    </message>
    <message>
        <source>%1 Hz 交流声占声音的 %2%：多为接地环路，请检查电源和连线</source>
        <translation>%1 Hz mains hum carries %2% of the sound: most likely a ground loop; check the power and the cables</translation>
    </message>
    <message>
        <source>无声音，未找到其他原因：请检查麦克风的硬件开关、连线和设备自身的增益</source>
        <translation>Silent, with no other cause found: check the microphone&apos;s own switch, the cable and the device&apos;s gain</translation>
    </message>
    <message>
        <source>削波：请调低输入音量</source>
        <translation>Clipping: lower the input volume</translation>
    </message>
    <message>
        <source>电平太响：峰值 %1 dBFS，高于 %2 dBFS</source>
        <translation>The level is high: peaks reach %1 dBFS, above %2 dBFS</translation>
    </message>
    <message>
        <source>改用“%1”</source>
        <translation>Use &quot;%1&quot; instead</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>Unmute the input</translation>
    </message>
    <message>
        <source>取消本程序的静音</source>
        <translation>Unmute this program&apos;s capture stream</translation>
    </message>
    <message>
        <source>本程序的音量调到 %1%</source>
        <translation>Set this program&apos;s capture volume to %1%</translation>
    </message>
    <message>
        <source>换到端口“%1”</source>
        <translation>Switch to the port &quot;%1&quot;</translation>
    </message>
    <message>
        <source>声卡切换到“%1”</source>
        <translation>Switch the card to the profile &quot;%1&quot;</translation>
    </message>
    <message>
        <source>音量调到 %1%（超过 100% 是软件增益）</source>
        <translation>Raise the input&apos;s volume to %1% (above 100% is software gain)</translation>
    </message>
    <message>
        <source>音量调到 %1%</source>
        <translation>Set the input&apos;s volume to %1%</translation>
    </message>
    <message>
        <source>音量调低到 %1%</source>
        <translation>Lower the input&apos;s volume to %1%</translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>正常</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>没有找到录音设备</source>
        <translation>No recording device found</translation>
    </message>
    <message>
        <source>录音设备不支持这种录音格式</source>
        <translation>The recording device does not support this format</translation>
    </message>
    <message>
        <source>录音设备无法打开</source>
        <translation>The recording device cannot be opened</translation>
    </message>
    <message>
        <source>无法连接音频服务器</source>
        <translation>Cannot connect to the sound server</translation>
    </message>
    <message>
        <source>录音设备已断开</source>
        <translation>The recording device was disconnected</translation>
    </message>
    <message>
        <source>录音缓冲区无效</source>
        <translation>Invalid recording buffer</translation>
    </message>
    <message>
        <source>录音缓冲区仍在使用中</source>
        <translation>The recording buffer is still in use</translation>
    </message>
    <message>
        <source>录音设备已关闭</source>
        <translation>The recording device is closed</translation>
    </message>
    <message>
        <source>录音设备出错</source>
        <translation>Recording device error</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>超出了磁盘配额</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>No permission to write</translation>
    </message>
    <message>
        <source>磁盘是只读的</source>
        <translation>The disk is read-only</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>The folder does not exist</translation>
    </message>
    <message>
        <source>路径中有一项不是文件夹</source>
        <translation>A part of the path is not a folder</translation>
    </message>
    <message>
        <source>同名的文件夹已存在</source>
        <translation>A folder of that name exists</translation>
    </message>
    <message>
        <source>同名的文件已存在</source>
        <translation>A file of that name exists</translation>
    </message>
    <message>
        <source>文件名太长</source>
        <translation>The file name is too long</translation>
    </message>
    <message>
        <source>文件太大</source>
        <translation>The file is too large</translation>
    </message>
    <message>
        <source>磁盘读写出错</source>
        <translation>Disk read or write error</translation>
    </message>
    <message>
        <source>不能跨磁盘移动文件</source>
        <translation>Files cannot be moved across disks</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>不是有效的 WAV 文件</source>
        <translation>Not a valid WAV file</translation>
    </message>
    <message>
        <source>文件操作失败（错误码 %1）</source>
        <translation>File operation failed (error %1)</translation>
    </message>
    <message>
        <source>不支持这种录音格式</source>
        <translation>This recording format is not supported</translation>
    </message>
    <message>
        <source>无法创建暂存文件 %1：%2</source>
        <translation>Cannot create the spool file %1: %2</translation>
    </message>
    <message>
        <source>内存不足，无法合并录音</source>
        <translation>Out of memory: the recording cannot be joined</translation>
    </message>
    <message>
        <source>录音时内存不足，有 %1 帧声音没能保留</source>
        <translation>Out of memory while recording: %1 frames of sound were not kept</translation>
    </message>
    <message>
        <source>文件 %1 已存在</source>
        <translation>The file %1 exists</translation>
    </message>
    <message>
        <source>保存后的文件 %1 无法打开</source>
        <translation>The saved file %1 cannot be opened</translation>
    </message>
    <message>
        <source>录音编号已经用完</source>
        <translation>No recording numbers are left</translation>
    </message>
    <message>
        <source>录音出错</source>
        <translation>Recording error</translation>
    </message>
</context>
<context>
    <name>InputCauses</name>
    <message>
        <source>
原因：</source>
        <translation>
Cause: </translation>
    </message>
</context>
<context>
    <name>InputEvents</name>
    <message>
        <source>输入设备已断开</source>
        <translation>Input lost</translation>
    </message>
    <message>
        <source>录音的输入设备已断开（%1）。
已录下的声音会在停止录音时保存。</source>
        <translation>The recording&apos;s input device was disconnected (%1).
The sound recorded so far is saved when the recording stops.</translation>
    </message>
</context>
<context>
    <name>InputMenu</name>
    <message>
        <source>输入设备</source>
        <translation>Input device</translation>
    </message>
    <message>
        <source>（默认）</source>
        <translation> (default)</translation>
    </message>
    <message>
        <source>（未连接）</source>
        <translation> (not connected)</translation>
    </message>
    <message>
        <source>跟随默认输入</source>
        <translation>Follow the default input</translation>
    </message>
</context>
<context>
    <name>LevelReadout</name>
    <message>
        <source>有信号</source>
        <translation>signal</translation>
    </message>
    <message>
        <source>无声音</source>
        <translation>silent</translation>
    </message>
    <message>
        <source>削波</source>
        <translation>clipping</translation>
    </message>
    <message>
        <source>无输入</source>
        <translation>no input</translation>
    </message>
    <message>
        <source>合适</source>
        <translation>good</translation>
    </message>
    <message>
        <source>太轻</source>
        <translation>too low</translation>
    </message>
    <message>
        <source>太响</source>
        <translation>too loud</translation>
    </message>
    <message>
        <source>
响度：%1 LUFS（%2）
真峰值：%3 dBTP</source>
        <translation>
Loudness: %1 LUFS (%2)
True peak: %3 dBTP</translation>
    </message>
    <message>
        <source>短时</source>
        <translation>short-term</translation>
    </message>
    <message>
        <source>瞬时</source>
        <translation>momentary</translation>
    </message>
    <message>
        <source>
底噪：%1 dBFS</source>
        <translation>
Noise floor: %1 dBFS</translation>
    </message>
    <message>
        <source>，信噪比 %1 dB</source>
        <translation>, SNR %1 dB</translation>
    </message>
    <message>
        <source>
电平：</source>
        <translation>
Level: </translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>输入：%1
格式：%2 声道，%3 Hz，%4 位
峰值：%5 dBFS
有效值：%6 dBFS（最近 1 秒）
削波：%7 段%8
判断：%9%10</source>
        <translation>Input: %1
Format: %2 channel, %3 Hz, %4 bit
Peak: %5 dBFS
RMS: %6 dBFS (last 1 s)
Clipping: %7 runs%8
Verdict: %9%10</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>录音机</source>
        <translation>Recorder</translation>
    </message>
    <message>
        <source>木舟录音机</source>
        <translation>Muzhou Recorder</translation>
    </message>
    <message>
        <source>．．．．．正在录制</source>
        <translation>..... recording</translation>
    </message>
    <message>
        <source>．．．．．录制暂停</source>
        <translation>..... paused</translation>
    </message>
    <message>
        <source>．．．．．录制停止</source>
        <translation>..... stopped</translation>
    </message>
    <message>
        <source>录音</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>欢迎使用石榴论坛专用录音软件</source>
        <translation>Welcome to the Shiliu forum&apos;s own recorder</translation>
    </message>
</context>
<context>
    <name>Playback</name>
    <message>
        <source>播放录音</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>停录播放</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>正在播放中.....</source>
        <translation>Playing.....</translation>
    </message>
    <message>
        <source>停止播放.....</source>
        <translation>Stopped.....</translation>
    </message>
</context>
<context>
    <name>Recording</name>
    <message>
        <source>开始录音</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>停止录音</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>正在录音中.....</source>
        <translation>Recording.....</translation>
    </message>
    <message>
        <source>完成录音.....</source>
        <translation>Recorded.....</translation>
    </message>
    <message>
        <source>正在保存.....</source>
        <translation>Saving.....</translation>
    </message>
    <message>
        <source>保存失败.....</source>
        <translation>Not saved.....</translation>
    </message>
    <message>
        <source>无法录音.....</source>
        <translation>Can&apos;t record.....</translation>
    </message>
    <message>
        <source>录音没有保存。
文件：%1
原因：%2</source>
        <translation>The recording was not saved.
File: %1
Cause: %2</translation>
    </message>
    <message>
        <source>
录音已另存为：%1</source>
        <translation>
It was saved as: %1</translation>
    </message>
    <message>
        <source>
另存为 %1 也没有成功：%2</source>
        <translation>
Saving it as %1 failed too: %2</translation>
    </message>
    <message>
        <source>
录下的声音保留在 %1，下次启动本程序时会恢复为录音文件。</source>
        <translation>
The sound stays in %1; the next start of this program recovers it as a recording.</translation>
    </message>
    <message>
        <source>录音无法写入磁盘：%1
文件：%2
录音继续进行，之后录下的声音暂存在内存中，停止录音时一并保存。</source>
        <translation>The recording cannot be written to disk: %1
File: %2
Recording goes on; the sound from now on is kept in memory and saved when the recording stops.</translation>
    </message>
    <message>
        <source>录音已保存为 %1，但录下的声音不完整：</source>
        <translation>The recording was saved as %1, but the sound is incomplete:</translation>
    </message>
    <message>
        <source>输入设备在录音中停止送出声音（%1）。</source>
        <translation>The input device stopped sending sound during the recording (%1).</translation>
    </message>
    <message>
        <source>有 %1 帧声音没能录下。</source>
        <translation>%1 frames of sound were not recorded.</translation>
    </message>
    <message>
        <source>停止录音时出错：%1</source>
        <translation>Error while stopping the recording: %1</translation>
    </message>
    <message>
        <source>无法开始录音。
原因：%1</source>
        <translation>The recording cannot start.
Cause: %1</translation>
    </message>
    <message>
        <source>录音无法写入磁盘上的暂存文件（%1）。
本次录音只保存在内存中，停止录音时照常保存；但如果程序意外退出，这段录音会丢失。</source>
        <translation>The recording cannot be written to a spool file on disk (%1).
This recording is kept in memory only and saved as usual when it stops; but if the program ends unexpectedly, it is lost.</translation>
    </message>
    <message>
        <source>秒</source>
        <translation> s</translation>
    </message>
</context>
<context>
    <name>SelfListen</name>
    <message>
        <source>监听（请戴耳机）</source>
        <translation>Listen (wear headphones)</translation>
    </message>
    <message>
        <source>（不可用：输入听得到默认输出，会形成回授）</source>
        <translation> (unavailable: the input hears the default output, which would feed back)</translation>
    </message>
    <message>
        <source>默认输出“%1”是扬声器：麦克风会听到自己的声音。
请戴耳机监听。</source>
        <translation>The default output &quot;%1&quot; is a loudspeaker: the microphone will hear itself.
Wear headphones to listen.</translation>
    </message>
</context>
<context>
    <name>StreamNames</name>
    <message>
        <source>监测输入</source>
        <translation>Monitoring</translation>
    </message>
    <message>
        <source>录音</source>
        <translation>Take</translation>
    </message>
    <message>
        <source>“%1”的电平</source>
        <translation>Level of &quot;%1&quot;</translation>
    </message>
    <message>
        <source>监听</source>
        <translation>Hear yourself</translation>
    </message>
    <message>
        <source>播放录音</source>
        <translation>Playback</translation>
    </message>
</context>
<context>
    <name>TakeRecovery</name>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>上次录音没有正常结束，录下的声音已恢复为：
%1</source>
        <translation>The last recording did not end normally; its sound was recovered as:
%1</translation>
    </message>
    <message>
        <source>以下录音没能恢复，文件留在原处：
%1</source>
        <translation>These recordings could not be recovered; their files stay where they are:
%1</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>准备就绪.....</source>
        <translation>Ready.....</translation>
    </message>
    <message>
        <source>松果麦克风测试 录音机</source>
        <translation>Songguo Mic Test Recorder</translation>
    </message>
    <message>
        <source>松果软件官网 查看更多</source>
        <translation>Songguo site: more</translation>
    </message>
    <message>
        <source>准备就绪....</source>
        <translation>Ready....</translation>
    </message>
    <message>
        <source>停止录音</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>开始录音</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>停止播放</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>播放录音</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>录音文件</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>输入波形</source>
        <translation>Input waveform</translation>
    </message>
    <message>
        <source>比特率：</source>
        <translation>Bit rate:</translation>
    </message>
    <message>
        <source>滑块条</source>
        <translation>Slider</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>彻底删除文件</source>
        <translation>Delete file</translation>
    </message>
    <message>
        <source>采样率</source>
        <translation>Sample rate</translation>
    </message>
    <message>
        <source>8字节</source>
        <translation>8 bit</translation>
    </message>
    <message>
        <source>16字节</source>
        <translation>16 bit</translation>
    </message>
    <message>
        <source>采样精度</source>
        <translation>Sample size</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声双声道</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>声道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>录音</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>文件列表</source>
        <translation>File list</translation>
    </message>
    <message>
        <source>采样精度：16bit</source>
        <translation>Bits:16bit</translation>
    </message>
    <message>
        <source>采样率：</source>
        <translation>Rate:</translation>
    </message>
    <message>
        <source>线路数：</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>参数：</source>
        <translation>Settings:</translation>
    </message>
    <message>
        <source>时间：</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>大小：</source>
        <translation>Size:</translation>
    </message>
</context>
</TS>
